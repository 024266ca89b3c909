// The application object and the framework's entry point.
#pragma once

#include "framework/Wnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Runs the message loop; not entered when InitInstance returns FALSE.
    virtual int Run();
    virtual int ExitInstance();

    // The framework's standard help command handler; the program carries no help content.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = nullptr;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Support for hosting ActiveX controls in dialogs; nothing to do where there are none.
void AfxEnableControlContainer();

// The framework's entry point: runs the one application object. main() / WinMain call it.
int AfxWinMain(int argc, char** argv);
