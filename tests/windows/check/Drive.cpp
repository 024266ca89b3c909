// SPDX-License-Identifier: MIT
#include "Drive.h"

#include "Check.h"

#include <cstdio>
#include <map>
#include <utility>

namespace check {
namespace {

// How long a step waits for its box. The bound is for a box that never comes, not a measure:
// under the guest's software emulation beside another guest, a box takes many times as long as
// here, and a count of timer ticks ran out first.
constexpr ULONGLONG PATIENCE_MS = 300000;

struct Pending {
    std::string caption;
    std::function<void(HWND)> step;
    ULONGLONG since;
    bool givenUp = false; // the step failed; a box that comes after all is only closed
};
// Thread timers carry no data of their own: each step waits here under its timer's id.
std::map<UINT_PTR, Pending> g_pending;

void CALLBACK RunPendingStep(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto it = g_pending.find(timer);
    if (it == g_pending.end()) return;
    HWND window = FindThreadDialog(it->second.caption.c_str());
    // A modal box becomes visible once its loop first has nothing to do.
    if (window != nullptr && !IsWindowVisible(window)) window = nullptr;
    if (window == nullptr) {
        if (it->second.givenUp || GetTickCount64() - it->second.since < PATIENCE_MS) return;
        std::printf("no window \"%s\" was shown\n", it->second.caption.c_str());
        CHECK(window != nullptr);
        // Its modal loop would keep the checks waiting for ever: it is closed if it comes.
        it->second.givenUp = true;
        return;
    }
    KillTimer(nullptr, timer);
    Pending step = std::move(it->second);
    g_pending.erase(it);
    if (step.givenUp) {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    step.step(window);
}

} // namespace

void WhenShown(const char* caption, std::function<void(HWND)> step) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &RunPendingStep);
    CHECK(timer != 0);
    g_pending[timer] = Pending{caption, std::move(step), GetTickCount64()};
}

void DispatchPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool DispatchUntil(const std::function<bool()>& done, int tries) {
    for (int i = 0; i < tries; ++i) {
        DispatchPending();
        if (done()) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    DispatchPending();
    return done();
}

std::string TextOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ItemText(HWND dialog, int id) {
    return TextOf(GetDlgItem(dialog, id));
}

namespace {

struct DialogSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<DialogSearch*>(param);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) != "#32770" || TextOf(window) != search.caption) return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

HWND FindThreadDialog(const char* caption) {
    DialogSearch search{caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace check
