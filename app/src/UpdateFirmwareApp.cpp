#include "app/UpdateFirmwareApp.h"

#include "app/UpdateFirmwareDlg.h"

// The framework's help command goes to its standard handler (F1 in the window).
BEGIN_MESSAGE_MAP(CUpdateFirmwareApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CUpdateFirmwareApp::CUpdateFirmwareApp() : CWinApp(nullptr) {}

CUpdateFirmwareApp::~CUpdateFirmwareApp() = default;

BOOL CUpdateFirmwareApp::InitInstance() {
    AfxEnableControlContainer();
    CUpdateFirmwareDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog is gone: it must not be reached through m_pMainWnd any more.
    m_pMainWnd = nullptr;
    // No message loop follows: the program ends with its window.
    return FALSE;
}
