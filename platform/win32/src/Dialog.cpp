// Dialogs on the Win32 dialog manager. The window is created from an in-memory template; at
// WM_INITDIALOG the framework puts its own window procedure in front of the dialog manager's, so
// every message goes through the object's message map first and what it leaves, Default
// included, reaches the dialog manager's default processing (which calls DialogProc, answering
// nothing after initialisation).
#include "DialogTemplate.h"
#include "WindowRegistry.h"
#include "framework/App.h"
#include "framework/backend/Hooks.h"

#include <mutex>

namespace {

// Posted once a modal dialog's loop runs when a test hook wants to inspect or end it.
constexpr UINT WM_AFX_MODAL_RUNNING = WM_APP + 0x100;
// The dialog whose DoModal is creating its window on this thread.
thread_local const CDialog* t_pStartingModal = nullptr;

void InitCommonControlsOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                                 ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&icc);
    });
}

LRESULT CALLBACK FrameworkWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = win32::LookupWindow(hWnd);
    const WNDPROC pfnOld = win32::OriginalWindowProc(hWnd);
    if (message == WM_NCDESTROY) {
        const LRESULT result = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
        win32::DetachWindowTree(hWnd);
        return result;
    }
    if (pWnd == nullptr) return ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
    if (message == WM_AFX_MODAL_RUNNING) {
        // The dialog manager would show the window once the loop first idles; show it now so
        // the hook sees the dialog as the user does.
        ::ShowWindow(hWnd, SW_SHOW);
        if (AfxModalHook hook = afx_hooks::ModalHook()) hook(*static_cast<CDialog*>(pWnd));
        return 0;
    }
    return pWnd->WindowProc(message, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* pDialog = reinterpret_cast<CDialog*>(lParam);
    const auto pfnOld = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWndProc)));
    win32::AttachWindow(pDialog, hWnd, nullptr, pfnOld);
    if (t_pStartingModal == pDialog) {
        t_pStartingModal = nullptr;
        if (afx_hooks::ModalHook()) ::PostMessageA(hWnd, WM_AFX_MODAL_RUNNING, 0, 0);
    }
    return pDialog->WindowProc(WM_INITDIALOG, wParam, lParam);
}

HWND OwnerFor(const CDialog* pDialog, CWnd* pParent) {
    if (pParent) return pParent->GetSafeHwnd();
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd && pApp->m_pMainWnd != pDialog)
        return pApp->m_pMainWnd->GetSafeHwnd();
    return nullptr;
}

} // namespace

INT_PTR CDialog::DoModal() {
    const res::DialogTemplate* pTemplate = res::FindDialogTemplate(m_nIDTemplate);
    if (pTemplate == nullptr) return -1;
    const std::vector<std::uint8_t> bytes = win32::BuildDialogTemplate(*pTemplate);
    InitCommonControlsOnce();
    m_bEnded = false;
    m_nEndResult = 0;
    // The dialog manager runs the modal loop and keeps the owner disabled while it runs.
    int modalRun = 0;
    m_pModalLoop = &modalRun;
    t_pStartingModal = this;
    const INT_PTR result = ::DialogBoxIndirectParamA(
        AfxGetResourceHandle(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
        OwnerFor(this, m_pParentWnd), &DialogProc, reinterpret_cast<LPARAM>(this));
    m_pModalLoop = nullptr;
    t_pStartingModal = nullptr;
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    const res::DialogTemplate* pTemplate = res::FindDialogTemplate(nIDTemplate);
    if (pTemplate == nullptr) return FALSE;
    const std::vector<std::uint8_t> bytes = win32::BuildDialogTemplate(*pTemplate);
    InitCommonControlsOnce();
    m_bEnded = false;
    m_nEndResult = 0;
    HWND hWnd = ::CreateDialogIndirectParamA(
        AfxGetResourceHandle(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
        OwnerFor(this, pParentWnd), &DialogProc, reinterpret_cast<LPARAM>(this));
    return hWnd ? TRUE : FALSE;
}

void CDialog::EndDialog(int nResult) {
    m_bEnded = true;
    m_nEndResult = nResult;
    if (m_hWnd == nullptr) return;
    if (m_pModalLoop)
        ::EndDialog(m_hWnd, nResult);
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
}
