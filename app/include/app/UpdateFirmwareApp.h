// The application object: runs the main dialog modally, then lets the program end.
#pragma once

#include "framework/Framework.h"

class CUpdateFirmwareApp : public CWinApp {
public:
    CUpdateFirmwareApp();
    ~CUpdateFirmwareApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CUpdateFirmwareApp theApp;
