// SPDX-License-Identifier: MIT
// The console's events on the Windows command line, under Wine: Ctrl+C, Ctrl+Break, and the
// close, logoff and shutdown that end a console program, each delivered the way the system
// delivers them: a thread started in the program at the system's control routine with the
// event; and the session's end as a program that loads user32 hears of it, through its windows. The
// demo holds its update before the block the case names until a stop comes, so the event lands
// exactly there. Before the first erase the program ends at once with 130 and nothing was written;
// during the blocks it stops after the current block with code 3, and the device has taken whole
// blocks only (its traffic line). usage: tarvex-cli-events-check
// PATH-OF-tarvex-updater-cli-demo.exe
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

int g_failures = 0;

struct Ended {
    DWORD code = 0;
    std::string err; // standard error, without carriage returns
    std::string why; // why the run failed, when it did
};

std::string WithoutCarriageReturns(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    return plain;
}

// What the program writes to the pipe, read on a thread of its own, so that a program that stops
// writing cannot hold the check up. The reads never block: the pipe may never end, because under
// Wine the desktop process that the program's first window starts can inherit its end.
class PipeText {
public:
    explicit PipeText(HANDLE pipe) : m_pipe(pipe), m_reader([this] { Read(); }) {}
    ~PipeText() {
        Stop();
        CloseHandle(m_pipe);
    }
    PipeText(const PipeText&) = delete;
    PipeText& operator=(const PipeText&) = delete;

    // Waits up to `bound` for `text` to appear.
    bool WaitFor(const std::string& text, std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] {
            return m_text.find(text) != std::string::npos || m_ended;
        }) && m_text.find(text) != std::string::npos;
    }
    // All of it, once the program has ended: all it wrote is in the pipe by then.
    std::string AfterTheEnd() {
        Stop();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    void Stop() {
        m_stop = true;
        if (m_reader.joinable()) m_reader.join();
    }
    // Takes what the pipe holds until it ends or, once asked to stop, holds nothing more.
    void Read() {
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(m_pipe, nullptr, 0, nullptr, &available, nullptr)) break;
            if (available == 0) {
                if (m_stop) break;
                Sleep(10);
                continue;
            }
            char buffer[512];
            DWORD got = 0;
            if (!ReadFile(m_pipe, buffer, available < sizeof buffer ? available : sizeof buffer,
                          &got, nullptr) ||
                got == 0)
                break;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_text += WithoutCarriageReturns(std::string(buffer, got));
            m_changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    HANDLE m_pipe;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
    bool m_ended = false;
    std::thread m_reader;
};

// How long each step may take under Wine in the kernel guest's software emulation, where a
// program takes seconds to start.
constexpr std::chrono::seconds STEP_BOUND{120};

// The console event, the way the system delivers it: its control routine, started on a new
// thread of the program.
bool SendConsoleEvent(HANDLE process, DWORD event) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
    if (!routine) return false;
    HANDLE thread =
        CreateRemoteThread(process, nullptr, 0, routine,
                           reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(event)), 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindSessionWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (process != search->process || std::string(name) != "TarvexUpdaterCliSession") return TRUE;
    search->found = window;
    return FALSE;
}

// The end of the session as a program that loads user32 hears of it: the query, then the end,
// sent to its top-level windows.
bool SendEndOfSession(DWORD process) {
    WindowSearch search{process, nullptr};
    for (int i = 0; i < 200 && !search.found; ++i) {
        EnumWindows(FindSessionWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(50);
    }
    if (!search.found) return false;
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(search.found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                        5000, &answer);
    return answer && PostMessageA(search.found, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
}

// Starts the demo holding before `block`, sends `event` once it holds (END_OF_SESSION: the
// session's end through its window), and collects the end.
constexpr DWORD END_OF_SESSION = 0xFFFF;

bool RunWithEvent(const std::string& demo, unsigned block, DWORD event, Ended& ended) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul =
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = writeEnd;
    std::string command =
        "\"" + demo + "\" --show-traffic --hold-at-block " + std::to_string(block) + " update";
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    bool ok = false;
    {
        PipeText err(readEnd);
        if (!err.WaitFor("(device 1)\n", STEP_BOUND)) {
            ended.why = "it did not reach the hold";
        } else if (!(event == END_OF_SESSION ? SendEndOfSession(process.dwProcessId)
                                             : SendConsoleEvent(process.hProcess, event))) {
            ended.why = "the event could not be sent";
        } else if (WaitForSingleObject(process.hProcess, STEP_BOUND.count() * 1000) !=
                   WAIT_OBJECT_0) {
            ended.why = "it did not end after the event";
        } else {
            ok = true;
        }
        if (!ok) TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
        ended.err = err.AfterTheEnd();
    }
    GetExitCodeProcess(process.hProcess, &ended.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok;
}

void Expect(bool ok, const std::string& what, const Ended& ended) {
    if (ok) return;
    ++g_failures;
    std::printf("FAILED: %s (exit %lu%s%s)\n--- standard error:\n%s---\n", what.c_str(),
                static_cast<unsigned long>(ended.code), ended.why.empty() ? "" : ": ",
                ended.why.c_str(), ended.err.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: %s PATH-OF-tarvex-updater-cli-demo.exe\n", argv[0]);
        return 2;
    }
    // Each line as it comes: whoever runs it sees how far it got, even if it is ended.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const struct {
        DWORD event;
        const char* name;
    } events[] = {{CTRL_C_EVENT, "Ctrl+C"},          {CTRL_BREAK_EVENT, "Ctrl+Break"},
                  {CTRL_CLOSE_EVENT, "close"},       {CTRL_LOGOFF_EVENT, "logoff"},
                  {CTRL_SHUTDOWN_EVENT, "shutdown"}, {END_OF_SESSION, "the session's end"}};
    const std::string stopped = "holding before block 5 (device 1)\n"
                                "\nStopping after the current block...\n"
                                "Update stopped after block 5/35.\n"
                                "The firmware is incomplete: update the device again.\n"
                                "traffic: " +
                                std::to_string(3 + 19 * 5) + " reports taken\n";
    for (const auto& e : events) {
        const std::string name = e.name;
        // The window that hears of the session's end is made once blocks are written: before,
        // the system ends the program as it would, with nothing written.
        Ended before;
        if (e.event != END_OF_SESSION) {
            std::printf("%s before the first erase...\n", e.name);
            Expect(RunWithEvent(argv[1], 0, e.event, before), name + " before the first erase: run",
                   before);
            Expect(before.code == 130, name + " before the first erase: exit code 130", before);
            Expect(before.err == "holding before block 0 (device 1)\n\n"
                                 "Interrupted before the first erase: nothing was written.\n",
                   name + " before the first erase: the message", before);
        }

        Ended during;
        std::printf("%s during the blocks...\n", e.name);
        Expect(RunWithEvent(argv[1], 5, e.event, during), name + " during the blocks: run", during);
        Expect(during.code == 3, name + " during the blocks: exit code 3", during);
        const std::size_t at = during.err.find("holding before block 5");
        Expect(at != std::string::npos && during.err.substr(at) == stopped,
               name + " during the blocks: the message and whole blocks only", during);
        std::printf("%s: ", e.name);
        if (e.event != END_OF_SESSION)
            std::printf("before the first erase exit %lu, ",
                        static_cast<unsigned long>(before.code));
        std::printf("during the blocks exit %lu\n", static_cast<unsigned long>(during.code));
    }
    std::printf("%s: %d failed check(s)\n", g_failures ? "FAILED" : "passed", g_failures);
    return g_failures ? 1 : 0;
}
