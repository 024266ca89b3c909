// SPDX-License-Identifier: MIT
#include "win32/MainWindow.h"

#include "win32/AboutBox.h"
#include "win32/KeyboardMenu.h"
#include "win32/Utf8.h"
#include "win32/WindowMessages.h"

#include "res/Resource.h"
#include "update/Payload.h"

#include <commctrl.h>

namespace ui_win32 {

MainWindow::MainWindow(HINSTANCE instance, hid::Port& port, tarvex::Clock& clock,
                       tarvex::Inhibitor& inhibitor)
    : m_instance(instance),
      m_session(port, clock, inhibitor, tarvex::BuiltInRelease(),
                {[this](const tarvex::SessionEvent& event) { PostSessionEvent(m_window, event); },
                 [this](const tarvex::WindowView& view) { Draw(view); },
                 // For a debugger, or DebugView: the message box names only the failed step.
                 [](const std::string& line) {
                     OutputDebugStringW(Widen("tarvex-updater: " + line + "\n").c_str());
                 }}) {}

INT_PTR MainWindow::Run() {
    const INT_PTR result = DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                                           &DialogProc, reinterpret_cast<LPARAM>(this));
    // Every way the window ends stops the monitor first; this covers a window that ended
    // without its close passing through the session.
    m_session.Stop();
    m_window = nullptr;
    return result;
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        self->m_window = window;
        self->OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != IDM_ABOUT) return FALSE; // the system's own commands
        RunAboutBox(m_instance, m_window);
        return TRUE;
    case WM_PAINT:
        return OnPaintIconic() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_bigIcon);
    case WM_SETCURSOR:
        if (!View().waitCursor) return FALSE;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_UPDATE:
            // The Shift keys as they were when this click was queued, the moment the user
            // decided.
            if (HIWORD(wParam) == BN_CLICKED)
                m_session.ClickUpdate((GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return TRUE;
        case IDOK:
        case IDCANCEL: // Esc, and the close command through the dialog manager's WM_CLOSE
            m_session.RequestClose(LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CONTEXTMENU:
        // Shift+F10 or the Menu key (the position -1, -1): the system menu, so that the About
        // box can be reached from the keyboard where the window manager keeps Alt+Space. Every
        // control passes its keyboard menu on (KeyboardMenu.h); a right click on a field keeps
        // the field's Copy menu.
        if (!IsKeyboardContextMenu(lParam)) return FALSE;
        PostMessageW(m_window, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return TRUE;
    case WM_SESSION_EVENT:
        m_session.Deliver(Unpack(wParam, lParam));
        return TRUE;
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        OnEndSession(wParam != FALSE);
        return TRUE;
    default:
        return FALSE;
    }
}

void MainWindow::OnInitDialog() {
    if (HMENU systemMenu = GetSystemMenu(m_window, FALSE)) {
        wchar_t about[64] = {};
        if (LoadStringW(m_instance, IDS_ABOUT, about, 64) > 0) {
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUT, about);
        }
    }

    m_bigIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(IDI_MAIN));
    m_smallIcon = static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(m_smallIcon ? m_smallIcon : m_bigIcon));

    for (int control : {IDC_UPDATE, IDC_DEVICE_NAME, IDC_DEVICE_VERSION, IDC_FILE_VERSION})
        PassKeyboardMenuToDialog(GetDlgItem(m_window, control));

    // Without its thread the window still shows and closes; it only never finds a device.
    m_session.Start();
}

// A minimised window shows the icon centred in its client area.
bool MainWindow::OnPaintIconic() {
    if (!IsIconic(m_window)) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    SendMessageW(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_window, &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_bigIcon);
    EndPaint(m_window, &paint);
    return true;
}

void MainWindow::Draw(const tarvex::WindowView& view) {
    HoldSessionEndOff(m_session.IsUpdateWriting());
    SetItemText(IDC_DEVICE_NAME, view.deviceName);
    SetItemText(IDC_DEVICE_VERSION, view.deviceVersion);
    SetItemText(IDC_FILE_VERSION, view.fileVersion);
    EnableWindow(GetDlgItem(m_window, IDC_UPDATE), view.updateEnabled ? TRUE : FALSE);
    SendDlgItemMessageW(m_window, IDC_PROGRESS, PBM_SETRANGE32, 0,
                        static_cast<LPARAM>(view.progressRange));
    SendDlgItemMessageW(m_window, IDC_PROGRESS, PBM_SETPOS, view.progressPosition, 0);

    // The cursor changes now, not only at the mouse's next move.
    if (view.waitCursor != m_waitCursorShown) {
        m_waitCursorShown = view.waitCursor;
        SetCursor(LoadCursorW(nullptr, view.waitCursor ? IDC_WAIT : IDC_ARROW));
    }

    if (view.endWith) {
        // Hidden first: the monitor may be inside a write that the system holds for seconds,
        // and the close is to feel prompt all the same.
        ShowWindow(m_window, SW_HIDE);
        EndDialog(m_window, *view.endWith);
        return;
    }
    // Last: the box runs a loop of its own, in which later views are drawn.
    if (view.message && !m_messageShown) ShowClosingMessage(*view.message);
}

void MainWindow::ShowClosingMessage(const tarvex::ClosingMessage& message) {
    m_messageShown = true;
    MessageBoxW(m_window, Widen(message.text).c_str(), Widen(message.caption).c_str(), MB_OK);
    m_messageShown = false;
    m_session.DismissMessage();
}

void MainWindow::HoldSessionEndOff(bool writing) {
    if (writing == m_sessionEndBlocked) return;
    m_sessionEndBlocked = writing;
    // Only the window's own thread may set its reason; the system shows it beside the window
    // to whoever logs off or shuts down.
    if (writing)
        ShutdownBlockReasonCreate(m_window, Widen(tarvex::INHIBIT_REASON).c_str());
    else
        ShutdownBlockReasonDestroy(m_window);
}

// A dialog procedure answers through DWLP_MSGRESULT: FALSE keeps the session.
INT_PTR MainWindow::OnQueryEndSession() {
    const LONG_PTR mayEnd = m_session.IsUpdateWriting() ? FALSE : TRUE;
    SetWindowLongPtrA(m_window, DWLP_MSGRESULT, mayEnd);
    return TRUE;
}

// The session ends even so (a forced shutdown, or a user who chose to end it): the process may
// go any time once this returns, so the update stops once the block it is writing is verified,
// never inside one, and the window ends.
void MainWindow::OnEndSession(bool ending) {
    if (!ending) return;
    m_session.StopAfterCurrentBlock();
    HoldSessionEndOff(false);
    ShowWindow(m_window, SW_HIDE);
    EndDialog(m_window, IDCANCEL);
}

void MainWindow::SetItemText(int id, const std::string& text) {
    SetDlgItemTextW(m_window, id, Widen(text).c_str());
}

} // namespace ui_win32
