// SPDX-License-Identifier: MIT
#include "win32/MainWindow.h"

#include "win32/AboutBox.h"
#include "win32/DialogTemplate.h"
#include "win32/WindowMessages.h"

#include "device/Version.h"
#include "monitor/MonitorEvent.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "update/Payload.h"

#include <commctrl.h>

namespace ui_win32 {

MainWindow::MainWindow(HINSTANCE instance, hid::Port& port, tarvex::Clock& clock)
    : m_instance(instance), m_clock(clock), m_link(port),
      m_monitor(m_link, clock, [this](const tarvex::MonitorEvent& event) {
          // The window outlives the monitor: it is stopped before the window ends.
          PostMonitorEvent(m_window, event);
      }) {}

MainWindow::~MainWindow() {
    m_monitor.Stop();
    if (m_worker.joinable()) m_worker.join();
}

INT_PTR MainWindow::Run() {
    const res::DialogTemplate* layout = res::FindDialogTemplate(IDD_MAIN);
    if (layout == nullptr) return -1;
    const std::vector<std::uint8_t> bytes = BuildDialogTemplate(*layout);
    const INT_PTR result =
        DialogBoxIndirectParamA(m_instance, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                nullptr, &DialogProc, reinterpret_cast<LPARAM>(this));
    // Every way the window ends stops the monitor first; this covers a window that could not
    // be made after the monitor had started.
    m_monitor.Stop();
    m_window = nullptr;
    return result;
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        self->m_window = window;
        self->OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, DWLP_USER));
    return self ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != IDM_ABOUT) return FALSE; // the system's own commands
        OnSysCommand(wParam);
        return TRUE;
    case WM_PAINT:
        return OnPaintIconic() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_bigIcon);
    case WM_SETCURSOR:
        if (!SetWaitCursor()) return FALSE;
        SetWindowLongPtrA(m_window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_UPDATE:
            if (HIWORD(wParam) == BN_CLICKED) OnUpdateClicked();
            return TRUE;
        case IDOK:
        case IDCANCEL: // Esc, and the close command through the dialog manager's WM_CLOSE
            RequestClose(LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_MONITOR_EVENT:
        OnMonitorEvent(MonitorEventOf(wParam, lParam));
        return TRUE;
    case WM_UPDATE_PROGRESS:
        OnUpdateProgress(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
        return TRUE;
    case WM_UPDATE_DEVICE_VERSION:
        SetItemText(IDC_DEVICE_VERSION, tarvex::FormatVersion(static_cast<std::uint16_t>(wParam)));
        return TRUE;
    case WM_UPDATE_ENDED:
        OnUpdateEnded();
        return TRUE;
    default:
        return FALSE;
    }
}

void MainWindow::OnInitDialog() {
    if (HMENU systemMenu = GetSystemMenu(m_window, FALSE)) {
        char about[64] = {};
        if (LoadStringA(m_instance, IDS_ABOUT, about, sizeof about) > 0) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUT, about);
        }
    }

    m_bigIcon = LoadIconA(m_instance, MAKEINTRESOURCEA(IDI_MAIN));
    m_smallIcon = static_cast<HICON>(LoadImageA(m_instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    SendMessageA(m_window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(m_smallIcon ? m_smallIcon : m_bigIcon));

    SetItemText(IDC_DEVICE_NAME, "");
    SetItemText(IDC_DEVICE_VERSION, "");
    SetItemText(IDC_FILE_VERSION, tarvex::FormatVersion(tarvex::FILE_VERSION));
    // Without its thread the window still shows and closes; it only never finds a device.
    m_monitor.Start();
}

void MainWindow::OnSysCommand(WPARAM) {
    RunAboutBox(m_instance, m_window);
}

// A minimised window shows the icon centred in its client area.
bool MainWindow::OnPaintIconic() {
    if (!IsIconic(m_window)) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    SendMessageA(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_window, &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_bigIcon);
    EndPaint(m_window, &paint);
    return true;
}

void MainWindow::OnMonitorEvent(const tarvex::MonitorEvent& event) {
    // Formed before an update began: what it says may no longer hold.
    if (!m_monitor.IsCurrent(event)) return;
    using Kind = tarvex::MonitorEvent::Kind;
    switch (event.kind) {
    case Kind::Recognised:
        SetItemText(IDC_DEVICE_NAME, tarvex::DEVICE_NAME_TEXT);
        SetItemText(IDC_DEVICE_VERSION, tarvex::FormatVersion(event.version));
        EnableWindow(GetDlgItem(m_window, IDC_UPDATE), TRUE);
        break;
    case Kind::Unknown:
        SetItemText(IDC_DEVICE_NAME, tarvex::UNKNOWN_DEVICE_TEXT);
        break;
    case Kind::NoAccess:
        SetItemText(IDC_DEVICE_NAME, tarvex::NO_ACCESS_TEXT);
        break;
    case Kind::Lost:
        SetItemText(IDC_DEVICE_NAME, "");
        SetItemText(IDC_DEVICE_VERSION, "");
        EnableWindow(GetDlgItem(m_window, IDC_UPDATE), FALSE);
        SendDlgItemMessageA(m_window, IDC_PROGRESS, PBM_SETPOS, 0, 0);
        break;
    }
}

void MainWindow::RequestClose(INT_PTR result) {
    if (m_updating) {
        // A block is never left half written because the window closed.
        m_closeAfterUpdate = result;
        return;
    }
    // Hidden first: the monitor may be inside a write that the system holds for seconds, and
    // the close is to feel prompt all the same.
    ShowWindow(m_window, SW_HIDE);
    m_monitor.Stop();
    EndDialog(m_window, result);
}

void MainWindow::SetItemText(int id, const std::string& text) {
    SetDlgItemTextA(m_window, id, text.c_str());
}

} // namespace ui_win32
