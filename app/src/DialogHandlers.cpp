// The main dialog's window handlers and the monitor's stop.
#include "app/AboutDlg.h"
#include "app/UpdateFirmwareDlg.h"

#include "res/Resource.h"

void CUpdateFirmwareDlg::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) == IDM_ABOUT) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        Default();
    }
}

void CUpdateFirmwareDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        // The icon centred in the client area.
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        const int x = (static_cast<int>(rect.right - rect.left) - cxIcon + 1) / 2;
        const int y = (static_cast<int>(rect.bottom - rect.top) - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CUpdateFirmwareDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CUpdateFirmwareDlg::OnClose() {
    StopMonitor();
    Default();
}

void CUpdateFirmwareDlg::OnOK() {
    StopMonitor();
    CDialog::OnOK();
}

void CUpdateFirmwareDlg::OnCancel() {
    StopMonitor();
    CDialog::OnCancel();
}

void CUpdateFirmwareDlg::StopMonitor() {
    m_bRunning = 0;
    // The monitor may be inside a window operation that only this thread can carry out, so
    // each wait keeps serving those until the monitor has finished its pass.
    while (m_pMonitorThread != nullptr)
        AfxWaitServingWindowCalls(100);
}
