// Checks of the Win32 window backend and of the executable's resources, run under Wine:
// dialogs built from the template data, the system menu, routing through the message maps,
// modal runs, cross-thread window operations served by the UI thread's wait.
// usage: tarvex-win32-check PATH-OF-tarvex-updater.exe
#include "Check.h"
#include "ProbeDialog.h"

#include <cstdio>

void CheckTemplates();
void CheckDialogBehaviour();
void CheckCrossThreadCalls();
void CheckResources(const char* exePath);

namespace {
class CCheckApp : public CWinApp {};
CCheckApp theApp;
} // namespace

int& check::Failures() {
    static int failures = 0;
    return failures;
}

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_CLOSE()
END_MESSAGE_MAP()

void DispatchPending() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: %s PATH-OF-tarvex-updater.exe\n", argv[0]);
        return 2;
    }
    CheckTemplates();
    CheckDialogBehaviour();
    CheckCrossThreadCalls();
    CheckResources(argv[1]);
    AfxJoinWorkerThreads();
    std::printf("%s: %d failed check(s)\n", check::Failures() ? "FAILED" : "passed",
                check::Failures());
    return check::Failures() ? 1 : 0;
}
