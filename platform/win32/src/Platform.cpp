// The rest of the framework's platform part on Win32: the string table, the module handles,
// the wait cursor, the application's message loop and the UI thread's serving wait.
#include "framework/App.h"
#include "framework/Thread.h"
#include "framework/backend/Hooks.h"

#include <atomic>
#include <chrono>
#include <vector>

BOOL CString::LoadString(UINT nID) {
    std::optional<std::string> replaced;
    if (afx_hooks::StringOverride(nID, &replaced)) {
        m_text = replaced.value_or(std::string());
        return replaced && !replaced->empty() ? TRUE : FALSE;
    }
    // A string table entry holds at most 4,095 characters.
    std::vector<char> buffer(4096);
    const int length =
        ::LoadStringA(AfxGetResourceHandle(), nID, buffer.data(), static_cast<int>(buffer.size()));
    m_text.assign(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0));
    return length > 0 ? TRUE : FALSE;
}

HINSTANCE AfxGetInstanceHandle() {
    return ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    return ::GetModuleHandleA(nullptr);
}

namespace {
std::atomic<int> g_waitCursorCount{0};
HCURSOR g_hRestoreCursor = nullptr;
} // namespace

// The wait cursor is set while the UI thread works without handling messages, so nothing sets
// the cursor back in between; the count lets Begin/End pairs nest.
void CCmdTarget::BeginWaitCursor() {
    if (g_waitCursorCount++ == 0) g_hRestoreCursor = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor() {
    if (g_waitCursorCount > 0 && --g_waitCursorCount == 0)
        ::SetCursor(g_hRestoreCursor ? g_hRestoreCursor : ::LoadCursorA(nullptr, IDC_ARROW));
}

int CWinApp::Run() {
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

// Serves only messages sent from other threads (the monitor's SetWindowText, EnableWindow and
// progress messages): posted input, timers and painting stay queued. Peeking with
// PM_QS_SENDMESSAGE delivers the pending sent messages; the wait wakes when a new one comes.
// On a thread without windows nothing is ever sent, so this is a plain wait there.
void AfxWaitServingWindowCalls(DWORD dwMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    for (;;) {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_SENDMESSAGE,
                                      0);
    }
}
