// The main dialog's construction, control binding and initialisation.
#include "app/UpdateFirmwareDlg.h"

#include "res/Resource.h"
#include "update/Payload.h"

#include <mutex>

BEGIN_MESSAGE_MAP(CUpdateFirmwareDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_UPDATE, &CUpdateFirmwareDlg::OnUpdateClicked)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CUpdateFirmwareDlg::CUpdateFirmwareDlg(CWnd* pParent) : CDialog(IDD_MAIN, pParent) {
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_MAIN));
}

CUpdateFirmwareDlg::~CUpdateFirmwareDlg() {
    // Every way the dialog ends stops the monitor first; this only guards against a dialog
    // object that goes while its monitor still runs, which would leave the thread on freed
    // memory.
    StopMonitor();
}

void CUpdateFirmwareDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DEVICE_NAME, m_editDeviceName);
    DDX_Control(pDX, IDC_DEVICE_VERSION, m_editDeviceVersion);
    DDX_Control(pDX, IDC_FILE_VERSION, m_editFileVersion);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CUpdateFirmwareDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUT);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUT, strAboutMenu);
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    m_bRunning = 1;
    m_hDevice = nullptr;
    m_bBusy = 0;
    m_pMonitorThread =
        AfxBeginThread(MonitorThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);

    m_editDeviceName.SetWindowText("");
    m_editDeviceVersion.SetWindowText("");

    // The version scratch is the monitor's too once it runs: format under the device lock,
    // which the monitor holds whenever it formats a device version, and show a copy.
    CString strFileVersion;
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        m_nMajor = FILE_VERSION;
        m_nMinor = static_cast<BYTE>(m_nMajor & 0xFF);
        m_nMajor = m_nMajor >> 8;
        m_strVersion.Format(VERSION_FORMAT, static_cast<unsigned>(m_nMajor),
                            static_cast<unsigned>(m_nMinor));
        strFileVersion = m_strVersion;
    }
    m_editFileVersion.SetWindowText(strFileVersion);
    return TRUE;
}
