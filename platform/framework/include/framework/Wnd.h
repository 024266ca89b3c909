// The window classes the dialog code is written against. Their platform-neutral parts
// (message-map dispatch, dialog commands, data exchange) live in platform/framework/src;
// the window-system parts are provided by one backend per platform (platform/qt, platform/win32).
// platform/framework/src/README.md lists what a backend must provide.
#pragma once

#include "framework/CString.h"
#include "framework/MessageMap.h"
#include "framework/Types.h"

class CDataExchange;
class CMenu;

// Base of everything that receives commands through a message map.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Looks the message up in this object's maps, most derived first and each in table order.
    // Returns TRUE with the handler's result in *pResult when an entry handled it.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // The wait cursor, shown over the whole application until ended.
    void BeginWaitCursor();
    void EndWaitCursor();
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Every operation below may be called from any thread: one called from another thread
    // than the window's is carried out by the window's thread and returns when it is done.
    void SetWindowText(LPCTSTR lpszString);
    CString GetWindowText() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void GetClientRect(LPRECT lpRect) const;
    CWnd* GetDlgItem(int nID) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
    CMenu* GetSystemMenu(BOOL bRevert) const;
    BOOL DestroyWindow();
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    // Routes a message through the message map; what no entry handles goes to Default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The default processing of the message being handled: a system command is carried out,
    // WM_CLOSE on a dialog becomes the IDCANCEL command.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The message WindowProc is handling, for Default.
    UINT m_nCurrentMessage = 0;
    WPARAM m_currentWParam = 0;
    LPARAM m_currentLParam = 0;
};

class CEdit : public CWnd {};

class CButton : public CWnd {};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short nLower, short nUpper) {
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
    }
    int SetPos(int nPos) {
        return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos), 0));
    }
    int GetPos() { return static_cast<int>(SendMessage(PBM_GETPOS, 0, 0)); }
};

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    CString GetMenuString(int nPos) const;
};

// Device context for painting inside OnPaint; released when it goes out of scope.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; } // NOLINT: as in the framework
    BOOL DrawIcon(int x, int y, HICON hIcon);

    HDC m_hDC = nullptr;

private:
    CWnd* m_pWnd;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Creates the window from its template and runs it until EndDialog; returns that result,
    // or -1 if the window could not be created. The owner (the parent, else the application's
    // main window) takes no input while it runs.
    virtual INT_PTR DoModal();
    // Creates the window without a modal loop (a modeless dialog); OnInitDialog runs before
    // it returns. FALSE if the window could not be created.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Ends the dialog with that result: a modal run returns it, a modeless window is hidden.
    void EndDialog(int nResult);
    UINT GetTemplateId() const { return m_nIDTemplate; }
    // Whether EndDialog has been called since the window was created, and with what result.
    BOOL HasEnded() const { return m_bEnded ? TRUE : FALSE; }
    INT_PTR GetEndResult() const { return m_nEndResult; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    void OnPaint() { Default(); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bEnded = false;
    INT_PTR m_nEndResult = 0;
    // The modal loop of DoModal while it runs; the backend gives it its meaning.
    void* m_pModalLoop = nullptr;
};

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Attaches the member to the dialog's control for as long as the window exists.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
