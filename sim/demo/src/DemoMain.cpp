// The updater over a simulated device: the program as it ships, its HID calls answered by the
// simulated bus, with the simulator's control window beside the updater's window.
//
//   tarvex-updater-demo               starts with the device plugged in
//   tarvex-updater-demo --unplugged   starts with no device; plug it in from the control window
#include "BesideUpdater.h"

#include "simdemo/ControlWindow.h"

#include "framework/App.h"
#include "update/Payload.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bool plugIn = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--unplugged") == 0) plugIn = false;

    simdemo::ControlWindow control(g_firmwareImage, BLOCK_COUNT, BLOCK_SIZE);
    if (plugIn) control.Plug();
    simdemo::ShowBesideUpdater(control);
    return AfxWinMain(argc, argv);
}
