// Creating, running and ending dialogs.
#include "DialogWidget.h"
#include "UiCalls.h"

#include "framework/App.h"
#include "framework/backend/Hooks.h"
#include "qtbackend/QtBackend.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace qtbackend {
namespace {

QWidget* OwnerWindow(const CDialog* dialog, CWnd* parent) {
    if (parent && parent->m_hWnd) return WidgetOf(parent->m_hWnd);
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != dialog && app->m_pMainWnd->m_hWnd)
        return WidgetOf(app->m_pMainWnd->m_hWnd);
    // Without either, the window the user works in owns it.
    return QApplication::activeWindow();
}

// The first control that takes the focus, as a dialog gives it when OnInitDialog says so.
void FocusFirstControl(QWidget* dialog) {
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && !child->isHidden()) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

// Builds the window and runs OnInitDialog; NULL when the template does not exist.
DialogWidget* CreateDialogWindow(CDialog* dialog, UINT templateId, QWidget* owner) {
    const res::DialogTemplate* dlgTemplate = res::FindDialogTemplate(templateId);
    if (dlgTemplate == nullptr) return nullptr;
    auto* window = new DialogWidget(dialog, *dlgTemplate, owner);
    dialog->m_hWnd = HwndOf(window);
    if (dialog->WindowProc(WM_INITDIALOG, 0, 0)) FocusFirstControl(window);
    return window;
}

} // namespace qtbackend

using namespace qtbackend;

INT_PTR CDialog::DoModal() {
    return CallOnUi([this]() -> INT_PTR {
        QWidget* owner = OwnerWindow(this, m_pParentWnd);
        m_bEnded = false;
        m_nEndResult = 0;
        DialogWidget* window = CreateDialogWindow(this, m_nIDTemplate, owner);
        if (window == nullptr) return -1;
        if (!m_bEnded) {
            // The owner takes no input while this runs; the dialog lies over it.
            if (owner) window->setWindowModality(Qt::WindowModal);
            window->show();
            QEventLoop loop;
            m_pModalLoop = &loop;
            QTimer::singleShot(0, window, [this] {
                if (AfxModalHook hook = afx_hooks::ModalHook()) hook(*this);
            });
            if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
            m_pModalLoop = nullptr;
        }
        DestroyWindow();
        return m_nEndResult;
    });
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return CallOnUi([this, nIDTemplate, pParentWnd]() -> BOOL {
        if (m_hWnd != nullptr) return FALSE;
        m_nIDTemplate = nIDTemplate;
        m_pParentWnd = pParentWnd;
        m_bEnded = false;
        m_nEndResult = 0;
        DialogWidget* window = CreateDialogWindow(this, nIDTemplate, OwnerWindow(this, pParentWnd));
        if (window == nullptr) return FALSE;
        if ((window->Template().style & WS_VISIBLE) && !m_bEnded) window->show();
        return TRUE;
    });
}

void CDialog::EndDialog(int nResult) {
    CallOnUi([this, nResult] {
        m_bEnded = true;
        m_nEndResult = nResult;
        if (m_hWnd) WidgetOf(m_hWnd)->hide();
        if (m_pModalLoop) static_cast<QEventLoop*>(m_pModalLoop)->exit(0);
    });
}

BOOL CWnd::DestroyWindow() {
    return CallOnUi([this]() -> BOOL {
        if (m_hWnd == nullptr) return FALSE;
        QWidget* widget = WidgetOf(m_hWnd);
        DialogWidget* dialog = DialogOf(m_hWnd);
        if (dialog && HwndOf(dialog) != m_hWnd) dialog->Detach(this);
        m_hWnd = nullptr;
        delete widget; // a dialog's window unbinds its members as it goes
        return TRUE;
    });
}
