// SPDX-License-Identifier: MIT
// Checks of the Windows program under Wine: the main window over the simulated bus (its
// controls against the template data, the system menu and the About box, the keys and the
// close, the monitor's events, a whole update), the fields' names as MSAA reads them, the HID
// port's calls and error mapping, the executable's resources, and the conversion of the texts.
// usage: tarvex-win32-check PATH-OF-tarvex-updater.exe
#include "Check.h"
#include "Checks.h"

#include <commctrl.h>

#include <cstdio>

int& check::Failures() {
    static int failures = 0;
    return failures;
}

int main(int argc, char** argv) {
    // Each line goes out as it is written: a run stopped from outside shows how far it came.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2) {
        std::printf("usage: %s PATH-OF-tarvex-updater.exe\n", argv[0]);
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CheckMainWindow();
    CheckAccessibility();
    CheckWindowPort();
    CheckResources(argv[1]);
    CheckWiden();
    std::printf("%s: %d failed check(s)\n", check::Failures() ? "FAILED" : "passed",
                check::Failures());
    return check::Failures() ? 1 : 0;
}
