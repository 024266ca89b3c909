// The window operations of CWnd on Win32. Called from another thread than the window's, each of
// them is carried out by the window's thread as Windows does it: SetWindowText, EnableWindow and
// SendMessage send the message across and return when the window's thread has handled it.
#include "WindowRegistry.h"
#include "framework/App.h"
#include "framework/backend/Hooks.h"

#include <vector>

CWnd::~CWnd() {
    win32::ForgetObject(this);
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

CString CWnd::GetWindowText() const {
    const int length = ::GetWindowTextLengthA(m_hWnd);
    if (length <= 0) return CString();
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    const int copied = ::GetWindowTextA(m_hWnd, text.data(), length + 1);
    return CString(std::string(text.data(), static_cast<std::size_t>(copied > 0 ? copied : 0)));
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    HWND hItem = ::GetDlgItem(m_hWnd, nID);
    return hItem ? win32::ChildWindow(hItem, m_hWnd) : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    if (AfxMessageBoxHandler handler = afx_hooks::MessageBoxHandler())
        return handler(lpszText, lpszCaption, nType);
    if (lpszCaption == nullptr) {
        CWinApp* pApp = AfxGetApp();
        lpszCaption = pApp && pApp->m_pszAppName ? pApp->m_pszAppName : "";
    }
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    HMENU hMenu = ::GetSystemMenu(m_hWnd, bRevert);
    return hMenu ? win32::SystemMenuOf(m_hWnd, hMenu) : nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    HWND hWnd = m_hWnd;
    const BOOL destroyed = ::DestroyWindow(hWnd);
    // A window the framework did not attach gets no WM_NCDESTROY of ours; let go of it here.
    if (destroyed) m_hWnd = nullptr;
    return destroyed;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr) return FALSE;
    HWND hItem = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    if (hItem == nullptr) return FALSE;
    // Controls keep their own window procedure: the dialog's end detaches them (DetachWindowTree).
    win32::AttachWindow(this, hItem, pParent->m_hWnd, nullptr);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (WNDPROC pfnOld = win32::OriginalWindowProc(m_hWnd))
        return ::CallWindowProcA(pfnOld, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}
