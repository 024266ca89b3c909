// The dialog's own commands and data exchange.
#include "framework/Wnd.h"

// Routes a dialog's messages to its overridable steps. The OK and cancel commands reach EndDialog
// through the map, and a default WM_CLOSE re-enters WindowProc as IDCANCEL, so an overridden
// cancel also governs closing.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// The derived part is already gone here, so virtual calls during DestroyWindow stop at CDialog's
// versions.
CDialog::~CDialog() {
    if (m_hWnd) DestroyWindow();
}

BOOL CDialog::OnInitDialog() {
    CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken before the map is searched, so a map entry for WM_INITDIALOG would not run.
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog's default close is its cancel command, through the message map.
    if (message == WM_CLOSE) return WindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A repeated exchange leaves an attached control alone.
    if (rControl.m_hWnd == nullptr)
        rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}
