// The application object and the framework's start-up and end.
#include "framework/App.h"
#include "framework/Thread.h"

namespace {
CWinApp* g_pApp = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName) {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

// The program carries no help content: the command is taken and nothing is shown.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() {
    return g_pApp;
}

void AfxEnableControlContainer() {}

int AfxWinMain(int, char**) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) return -1;
    int result = 0;
    if (pApp->InitInstance())
        result = pApp->Run();
    else
        result = pApp->ExitInstance();
    // Nothing the program started may outlive it.
    AfxJoinWorkerThreads();
    return result;
}
