// Placeholder until the monitor lands: the loop honours m_bRunning and clears
// m_pMonitorThread as its last act.
#include "app/UpdateFirmwareDlg.h"

int CUpdateFirmwareDlg::IdentifyDevice() { return 0; }

UINT MonitorThreadProc(LPVOID pParam) {
    auto* pDlg = static_cast<CUpdateFirmwareDlg*>(pParam);
    while (pDlg->m_bRunning) {
        Sleep(pDlg->m_hDevice ? 200 : 1000);
    }
    pDlg->m_pMonitorThread = nullptr;
    return 1;
}
