// SPDX-License-Identifier: MIT
// The "Update" button: the update runs on a worker thread with the monitor paused; its
// progress, the version it reads back and its end come back as posted messages. The closing
// message box is shown on the UI thread, and the monitor resumes only once it is dismissed.
#include "win32/MainWindow.h"

#include "win32/WindowMessages.h"

#include "res/Resource.h"
#include "update/Payload.h"

#include <commctrl.h>

#include <system_error>

namespace ui_win32 {
namespace {

// Read on the worker at the version gate: either Shift key lets an update through that the
// gate would refuse.
bool ShiftHeld() {
    const auto held = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    return held(VK_LSHIFT) || held(VK_RSHIFT);
}

} // namespace

void MainWindow::OnUpdateClicked() {
    if (m_updating) return; // one update at a time
    m_updating = true;
    try {
        m_worker = std::thread([this] { RunUpdateOnWorker(); });
    } catch (const std::system_error&) {
        m_updating = false;
        return;
    }
    SetWaitCursor();
}

void MainWindow::RunUpdateOnWorker() {
    const HWND window = m_window;
    tarvex::UpdateObserver observer;
    observer.progress = [window](unsigned position, unsigned range) {
        PostMessageA(window, WM_UPDATE_PROGRESS, position, static_cast<LPARAM>(range));
    };
    observer.deviceVersion = [window](std::uint16_t version) {
        PostMessageA(window, WM_UPDATE_DEVICE_VERSION, version, 0);
    };
    m_finishedRun = tarvex::RunUpdateAction(m_monitor, m_link, m_clock, tarvex::BuiltInRelease(),
                                            &ShiftHeld, observer);
    PostMessageA(window, WM_UPDATE_ENDED, 0, 0);
}

void MainWindow::OnUpdateProgress(unsigned position, unsigned range) {
    // Position 0 starts an update's bar: its range and step are set afresh each time.
    if (position == 0) {
        SendDlgItemMessageA(m_window, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, range));
        SendDlgItemMessageA(m_window, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
    }
    SendDlgItemMessageA(m_window, IDC_PROGRESS, PBM_SETPOS, position, 0);
}

void MainWindow::OnUpdateEnded() {
    // The worker posted this as its last act: the join returns at once.
    if (m_worker.joinable()) m_worker.join();
    tarvex::UpdateRun run = std::move(m_finishedRun);
    // The wait cursor ends before the closing message.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Still busy while the box is up: the monitor stays paused, a click does nothing and a
    // close waits for it.
    if (run.outcome)
        MessageBoxA(m_window, run.outcome->text.c_str(), run.outcome->caption.c_str(), MB_OK);
    run.pause.Release();
    m_updating = false;
    if (m_closeAfterUpdate) RequestClose(*m_closeAfterUpdate);
}

bool MainWindow::SetWaitCursor() {
    if (!m_updating || !m_worker.joinable()) return false;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    return true;
}

} // namespace ui_win32
