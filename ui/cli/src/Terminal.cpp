// SPDX-License-Identifier: MIT
#include "cli/Terminal.h"

#include <atomic>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <io.h>
#else
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

namespace cli {
namespace {

StopSignal* g_stop = nullptr;
// Stops answered so far: the handler's line for each is on standard error.
std::atomic<unsigned> g_answered{0};

const char INTERRUPTED_TEXT[] = "\nInterrupted before the first erase: nothing was written.\n";
const char STOPPING_TEXT[] = "\nStopping after the current block...\n";

#ifdef _WIN32
const char SESSION_WINDOW_CLASS[] = "TarvexUpdaterCliSession";
// A console event that ends the process holds on until the command has ended; the thread that
// ran the command then ends the process with its code.
std::atomic<bool> g_eventHolds{false};

bool EndsTheProcess(DWORD type) {
    return type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
}

// The handler's line, written straight to the handle: the C library's stream takes a lock, and
// a thread ended while it holds that lock would hold up the library's clean-up at the exit.
void Say(const char* text, std::size_t size) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

// Ends the process with `code` once what the command wrote is out, and runs no library's
// clean-up: the other threads are stopped wherever they are, and one of them may hold a lock
// that the clean-up would wait for.
[[noreturn]] void EndTheProcess(int code) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;)
        Sleep(INFINITE);
}

// Asks for a stop, says what it came to, and ends the program at once before any erase.
void AnswerStop() {
    switch (g_stop->Request()) {
    case StopSignal::Asked::EndNow:
        Say(INTERRUPTED_TEXT, sizeof INTERRUPTED_TEXT - 1);
        EndTheProcess(EXIT_INTERRUPTED);
    case StopSignal::Asked::AfterBlock:
        Say(STOPPING_TEXT, sizeof STOPPING_TEXT - 1);
        break;
    case StopSignal::Asked::Already:
        break;
    }
    ++g_answered;
}

// The system ends the process as soon as the caller returns, or after its time-out if it does
// not: the block in progress is finished and the command's message written first, and the
// command's thread then ends the process with its code (CommandEnded). Should the command end
// before it sees this, the program ends as always, this thread idle.
[[noreturn]] void HoldUntilTheCommandEnds() {
    g_eventHolds = true;
    for (;;)
        Sleep(INFINITE);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && !EndsTheProcess(type)) return FALSE;
    AnswerStop();
    if (!EndsTheProcess(type)) return TRUE;
    HoldUntilTheCommandEnds();
}

// A program that loads user32 (the port's device notifications do) is told of a logoff or a
// shutdown through its top-level windows rather than through the console handler: a hidden
// window on a thread of its own takes the end of the session the same way.
LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION) return TRUE;
    if (message == WM_ENDSESSION && wParam) {
        AnswerStop();
        HoldUntilTheCommandEnds();
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RunTheSessionWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = OnSessionMessage;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = SESSION_WINDOW_CLASS;
    RegisterClassA(&windowClass);
    // Top-level (a message-only window hears no broadcast) and never shown.
    if (!CreateWindowExA(0, SESSION_WINDOW_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         windowClass.hInstance, nullptr))
        return;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
}
#else
// The stop signals wait for this thread alone: every other thread blocks them, so no transfer
// is ever cut short by one (hidapi fails a read that a signal interrupts), and what a stop does
// runs as ordinary code rather than in a signal handler.
void TakeStopSignals(sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        switch (g_stop->Request()) {
        case StopSignal::Asked::EndNow:
            (void)!write(STDERR_FILENO, INTERRUPTED_TEXT, sizeof INTERRUPTED_TEXT - 1);
            _exit(128 + signal);
        case StopSignal::Asked::AfterBlock:
            (void)!write(STDERR_FILENO, STOPPING_TEXT, sizeof STOPPING_TEXT - 1);
            break;
        case StopSignal::Asked::Already:
            break;
        }
        ++g_answered;
    }
}

bool Ignored(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN;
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
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    // Called before any other thread starts: the threads started later inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (!Ignored(signal)) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread(TakeStopSignals, signals).detach();
#endif
}

void WritingBegins() {
#ifdef _WIN32
    static std::once_flag once;
    if (g_stop) std::call_once(once, [] { std::thread(RunTheSessionWindow).detach(); });
#endif
}

unsigned StopsAnswered() {
    return g_answered.load();
}

void CommandEnded(int code) {
#ifdef _WIN32
    if (g_eventHolds) EndTheProcess(code);
#else
    (void)code;
#endif
}

} // namespace cli
