// SPDX-License-Identifier: MIT
// The main window: dialog IDD_MAIN from the resources, a plain dialog procedure, the
// system menu with the About box. What it shows, and when, is the session's to decide
// (core/session): the dialog procedure draws the session's view and passes on the user's
// clicks, the dismissal of the closing message box and the close.
//
// Only the UI thread touches the window. The monitor and the update's worker post their
// events as WM_SESSION_EVENT messages carrying values (WindowMessages.h).
#pragma once

#include "clock/Clock.h"
#include "hid/HidPort.h"
#include "session/Session.h"

#include <windows.h>

namespace ui_win32 {

class MainWindow {
public:
    // The dialogs, the icon and the strings come from `instance`'s resources. The update asks
    // `inhibitor` to keep the system awake while it writes.
    MainWindow(HINSTANCE instance, hid::Port& port, tarvex::Clock& clock,
               tarvex::Inhibitor& inhibitor);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window and runs it until it is closed: IDOK (Enter), IDCANCEL (Esc, the close
    // command), or -1 when the window could not be made. The monitor has stopped on return.
    INT_PTR Run();

    // The view last drawn.
    const tarvex::WindowView& View() const { return m_session.View(); }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog();
    bool OnPaintIconic();
    void Draw(const tarvex::WindowView& view);
    void ShowClosingMessage(const tarvex::ClosingMessage& message);
    void SetItemText(int id, const std::string& text);
    // Logoff and shutdown: refused while an update writes, with the reason the system shows.
    void HoldSessionEndOff(bool writing);
    INT_PTR OnQueryEndSession();
    void OnEndSession(bool ending);

    HINSTANCE m_instance;
    // Set before the session starts its threads, which post to it; they have stopped before
    // the window goes.
    HWND m_window = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_waitCursorShown = false;
    bool m_messageShown = false;
    bool m_sessionEndBlocked = false;
    tarvex::Session m_session;
};

} // namespace ui_win32
