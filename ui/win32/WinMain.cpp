// SPDX-License-Identifier: MIT
// The Windows program: the main window over the system's HID port and the steady clock.
#include "win32/MainWindow.h"

#include "clock/Clock.h"
#include "hid/HidPort.h"
#include "update/Inhibitor.h"

#include <windows.h>

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::unique_ptr<hid::Port> port = hid::MakeSystemPort();
    const std::unique_ptr<tarvex::Inhibitor> inhibitor =
        tarvex::MakeSystemInhibitor("tarvex-updater");
    ui_win32::MainWindow window(instance, *port, tarvex::SystemClock(), *inhibitor);
    return window.Run() == -1 ? 1 : 0;
}
