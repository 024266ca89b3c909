// SPDX-License-Identifier: MIT
// Looks at a top-level window of another program from inside the same Windows session, for the
// tests that run the real program: lists its controls, reads one, clicks one (Shift held or
// not), reads and closes its message box, or gives it its close command as the caption's close
// button would.
// usage: tarvex-win32-probe COMMAND CAPTION [ID|SECONDS]
//   list | close | text ID | state ID | progress | click ID | shift-click ID | message | ok |
//   wait-message SECONDS | wait-shown SECONDS EXPECTED FIELD...
// The waits look four times a second in this one process, so that a waiting test starts no
// program meanwhile: under software emulation every Wine process start takes the machine for
// seconds. wait-message waits for the message box; wait-shown until the fields, each text:ID or
// state:ID and joined with '|', read EXPECTED, and prints what they last read.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// GetWindowText does not ask a control of another program for its text; WM_GETTEXT does.
std::string TextOf(HWND hWnd) {
    char text[512] = {};
    ::SendMessageA(hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

BOOL CALLBACK PrintControl(HWND hWnd, LPARAM) {
    char className[64] = {};
    ::GetClassNameA(hWnd, className, sizeof className);
    std::printf("%s|%d|%s|%s|%s\n", className, ::GetDlgCtrlID(hWnd), TextOf(hWnd).c_str(),
                ::IsWindowVisible(hWnd) ? "visible" : "hidden",
                ::IsWindowEnabled(hWnd) ? "enabled" : "disabled");
    return TRUE;
}

// The message box the window shows, owned by it.
struct MessageBoxSearch {
    HWND owner;
    HWND found = nullptr;
};

BOOL CALLBACK FindMessageBox(HWND hWnd, LPARAM lParam) {
    auto* search = reinterpret_cast<MessageBoxSearch*>(lParam);
    char className[16] = {};
    ::GetClassNameA(hWnd, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0 && ::GetWindow(hWnd, GW_OWNER) == search->owner &&
        ::IsWindowVisible(hWnd)) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

HWND MessageBoxOf(HWND owner) {
    MessageBoxSearch search{owner};
    ::EnumWindows(&FindMessageBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

const char* StateOf(HWND control) {
    return ::IsWindowEnabled(control) ? "enabled" : "disabled";
}

// A control's text or enabled state, named text:ID or state:ID; empty for no such control.
std::string FieldOf(HWND main, const std::string& field) {
    const auto colon = field.find(':');
    if (colon == std::string::npos) return {};
    HWND control = ::GetDlgItem(main, std::atoi(field.c_str() + colon + 1));
    if (control == nullptr) return {};
    if (field.compare(0, colon, "state") == 0) return StateOf(control);
    return TextOf(control);
}

// Looks four times a second, and once more at the end, until `found` holds or SECONDS are over.
bool LookUntil(const char* seconds, const std::function<bool()>& found) {
    for (int quarter = 4 * std::atoi(seconds); quarter > 0; --quarter) {
        if (found()) return true;
        ::Sleep(250);
    }
    return found();
}

// The fields joined with '|', as the test compares them.
std::string Shown(HWND main, char** fields, int count) {
    std::string shown;
    for (int i = 0; i < count; ++i)
        shown += (i ? "|" : "") + FieldOf(main, fields[i]);
    return shown;
}

void PressShift(bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_SHIFT;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof input);
}

// A click as the button's own: sent, so it has been handled when this returns. With Shift, the
// key goes down through the input queue first and the window's thread must have taken it when
// the click arrives: its key state is what the click reads.
int Click(HWND main, HWND control, bool shift) {
    if (shift) {
        ::SetForegroundWindow(main);
        PressShift(true);
        ::Sleep(1000);
    }
    // Sent, not posted: a message box opened by the click keeps the send waiting, so it goes
    // from a thread of its own.
    struct Send {
        static DWORD WINAPI Run(LPVOID button) {
            ::SendMessageA(static_cast<HWND>(button), BM_CLICK, 0, 0);
            return 0;
        }
    };
    HANDLE thread = ::CreateThread(nullptr, 0, &Send::Run, control, 0, nullptr);
    if (thread == nullptr) return 1;
    ::WaitForSingleObject(thread, 2000);
    ::CloseHandle(thread);
    if (shift) PressShift(false);
    return 0;
}

int Usage(const char* program) {
    std::printf("usage: %s list|close|text ID|state ID|progress|click ID|shift-click ID|message|ok"
                "|wait-message SECONDS|wait-shown SECONDS EXPECTED FIELD... CAPTION\n",
                program);
    return 2;
}

// The box's caption and text, its lines joined with '|'; the text is the static with id 0xFFFF.
void PrintMessage(HWND box) {
    std::string text = TextOf(::GetDlgItem(box, 0xFFFF));
    for (char& c : text)
        if (c == '\n') c = '|';
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::printf("%s|%s\n", TextOf(box).c_str(), text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage(argv[0]);
    const std::string command = argv[1];
    HWND main = ::FindWindowA(nullptr, argv[2]);
    if (main == nullptr) {
        std::printf("no window \"%s\"\n", argv[2]);
        return 1;
    }
    const bool needsId =
        command == "text" || command == "state" || command == "click" || command == "shift-click";
    if (command == "wait-message") {
        if (argc != 4) return Usage(argv[0]);
        HWND box = nullptr;
        if (!LookUntil(argv[3], [&] { return (box = MessageBoxOf(main)) != nullptr; })) return 1;
        PrintMessage(box);
        return 0;
    }
    if (command == "wait-shown") {
        if (argc < 6) return Usage(argv[0]);
        std::string shown;
        const bool matched = LookUntil(
            argv[3], [&] { return (shown = Shown(main, argv + 5, argc - 5)) == argv[4]; });
        std::printf("%s\n", shown.c_str());
        return matched ? 0 : 1;
    }
    if (needsId != (argc == 4)) return Usage(argv[0]);
    HWND control = needsId ? ::GetDlgItem(main, std::atoi(argv[3])) : nullptr;
    if (needsId && control == nullptr) {
        std::printf("no control %s\n", argv[3]);
        return 1;
    }

    if (command == "close") return ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    if (command == "list") {
        std::printf("window|%s|%s\n", ::IsWindowVisible(main) ? "visible" : "hidden",
                    ::IsWindowEnabled(main) ? "enabled" : "disabled");
        ::EnumChildWindows(main, &PrintControl, 0);
        return 0;
    }
    if (command == "text") {
        std::printf("%s\n", TextOf(control).c_str());
        return 0;
    }
    if (command == "state") {
        std::printf("%s\n", StateOf(control));
        return 0;
    }
    if (command == "progress") {
        HWND bar = ::FindWindowExA(main, nullptr, PROGRESS_CLASSA, nullptr);
        if (bar == nullptr) return 1;
        std::printf("%ld/%ld\n", static_cast<long>(::SendMessageA(bar, PBM_GETPOS, 0, 0)),
                    static_cast<long>(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0)));
        return 0;
    }
    if (command == "click" || command == "shift-click")
        return Click(main, control, command == "shift-click");
    if (command == "message" || command == "ok") {
        HWND box = MessageBoxOf(main);
        if (box == nullptr) return 1; // none shown
        if (command == "ok") return ::PostMessageA(box, WM_COMMAND, IDOK, 0) ? 0 : 1;
        PrintMessage(box);
        return 0;
    }
    return Usage(argv[0]);
}
