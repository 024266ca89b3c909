// SPDX-License-Identifier: MIT
// The updater over a simulated device: the program's own window, its HID port answered by a
// simulated bus, with the simulated device's control window beside it. The demo ends with the
// updater's window.
//
//   tarvex-updater-demo               starts with the device plugged in
//   tarvex-updater-demo --unplugged   starts with no device; plug it in from the control window
#include "BesideUpdater.h"

#include "simdemo/ControlWindow.h"
#include "uiqt/EndSignals.h"
#include "uiqt/MainWindow.h"

#include "clock/Clock.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "update/Inhibitor.h"
#include "update/Payload.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    uiqt::EndSignals endSignals;
    bool plugIn = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--unplugged") == 0) plugIn = false;

    sim::SimBus bus;
    sim::SimPort port(bus);
    simdemo::ControlWindow control(bus, tarvex::BuiltInRelease());
    if (plugIn) control.Plug();

    // The real system's: the demo's update is the real one, over a simulated device.
    const std::unique_ptr<tarvex::Inhibitor> inhibitor =
        tarvex::MakeSystemInhibitor("tarvex-updater-demo");
    uiqt::MainWindow updater(port, tarvex::SystemClock(), *inhibitor);
    QObject::connect(&updater, &QDialog::finished, &application, &QCoreApplication::quit);
    QObject::connect(&endSignals, &uiqt::EndSignals::received, &updater,
                     &uiqt::MainWindow::EndProgram);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &updater,
                     &uiqt::MainWindow::RefuseSessionEndWhileWriting);
    updater.show();
    simdemo::ShowBesideUpdater(control, updater);
    return application.exec();
}
