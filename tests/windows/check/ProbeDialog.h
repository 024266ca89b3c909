// A dialog on the real templates that records what reaches its handlers.
#pragma once

#include "framework/Framework.h"
#include "res/Resource.h"

#include <vector>

class CProbeDlg : public CDialog {
public:
    explicit CProbeDlg(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    CEdit m_editDeviceName;
    CProgressCtrl m_progress;
    int m_nCloseCalls = 0;
    std::vector<UINT> m_sysCommands;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        if (GetTemplateId() == IDD_MAIN) {
            DDX_Control(pDX, IDC_DEVICE_NAME, m_editDeviceName);
            DDX_Control(pDX, IDC_PROGRESS, m_progress);
        }
    }
    void OnSysCommand(UINT nID, LPARAM) {
        m_sysCommands.push_back(nID);
        if ((nID & 0xFFF0) != IDM_ABOUT) Default();
    }
    void OnClose() {
        ++m_nCloseCalls;
        Default();
    }

    DECLARE_MESSAGE_MAP()
};

// Dispatches whatever is queued for this thread, as a message loop would.
void DispatchPending();
