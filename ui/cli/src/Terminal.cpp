// SPDX-License-Identifier: MIT
#include "cli/Terminal.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace cli {
namespace {

StopSignal* g_stop = nullptr;

const char INTERRUPTED_TEXT[] = "\nInterrupted before the first erase: nothing was written.\n";
const char STOPPING_TEXT[] = "\nStopping after the current block...\n";

#ifdef _WIN32
BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    if (!g_stop->writing.load()) {
        std::fputs(INTERRUPTED_TEXT, stderr);
        std::fflush(stderr);
        ExitProcess(EXIT_INTERRUPTED);
    }
    if (!g_stop->requested.exchange(true)) {
        std::fputs(STOPPING_TEXT, stderr);
        std::fflush(stderr);
    }
    return TRUE;
}
#else
void OnInterrupt(int) {
    // Only async-signal-safe calls here: atomics, write and _exit.
    if (!g_stop->writing.load()) {
        (void)!write(STDERR_FILENO, INTERRUPTED_TEXT, sizeof INTERRUPTED_TEXT - 1);
        _exit(EXIT_INTERRUPTED);
    }
    if (!g_stop->requested.exchange(true))
        (void)!write(STDERR_FILENO, STOPPING_TEXT, sizeof STOPPING_TEXT - 1);
}
#endif

} // namespace

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void InstallInterruptHandler(StopSignal& stop) {
    g_stop = &stop;
#ifdef _WIN32
    SetConsoleCtrlHandler(OnControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
#endif
}

} // namespace cli
