// SPDX-License-Identifier: MIT
// Looks at a top-level window of another program from inside the same Windows session, for the
// smoke test: lists its controls, or gives it its close command as the caption's close button
// would.
// usage: tarvex-win32-probe list|close CAPTION
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

BOOL CALLBACK PrintControl(HWND hWnd, LPARAM) {
    char className[64] = {};
    char text[256] = {};
    ::GetClassNameA(hWnd, className, sizeof className);
    // GetWindowText does not ask a control of another program for its text; WM_GETTEXT does.
    ::SendMessageA(hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    std::printf("%s|%d|%s|%s|%s\n", className, ::GetDlgCtrlID(hWnd), text,
                ::IsWindowVisible(hWnd) ? "visible" : "hidden",
                ::IsWindowEnabled(hWnd) ? "enabled" : "disabled");
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: %s list|close CAPTION\n", argv[0]);
        return 2;
    }
    HWND hWnd = ::FindWindowA(nullptr, argv[2]);
    if (hWnd == nullptr) {
        std::printf("no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "close") == 0)
        return ::PostMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    std::printf("window|%s|%s\n", ::IsWindowVisible(hWnd) ? "visible" : "hidden",
                ::IsWindowEnabled(hWnd) ? "enabled" : "disabled");
    ::EnumChildWindows(hWnd, &PrintControl, 0);
    return 0;
}
