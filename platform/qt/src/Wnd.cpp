// CWnd's window operations. Each may be called from any thread: off the UI thread it is
// carried out there (CallOnUi) and returns when done. The handle is read only on the UI
// thread, which alone creates and destroys windows.
#include "DialogWidget.h"
#include "UiCalls.h"

#include "qtbackend/QtBackend.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace qtbackend {

// The first matching kind wins and the window title comes last. A widget of any other kind has no
// text here and gives an empty string. The widget must not be null: the casts let null through,
// but isWindow is called on it.
QString TextOf(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (widget->isWindow()) return widget->windowTitle();
    return QString();
}

// Tests the kinds in the same order as TextOf, so text set here is read back from the same
// property. A widget of another kind ignores the text.
void SetTextOf(QWidget* widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
        // setText leaves the cursor at the end, which would scroll a long text so that its
        // beginning is hidden.
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (widget->isWindow()) {
        widget->setWindowTitle(text);
    }
}

} // namespace qtbackend

using namespace qtbackend;

CWnd::~CWnd() {
    // The destructor may run on any thread; it waits here, so the object stays whole until the UI
    // thread has let go of it.
    CallOnUi([this] {
        if (m_hWnd == nullptr) return;
        // A member bound to a control goes before its dialog's window: unbind it.
        DialogWidget* dialog = DialogOf(m_hWnd);
        // Only a control is detached: for the dialog object itself the two handles are equal.
        if (dialog && HwndOf(dialog) != m_hWnd) dialog->Detach(this);
        m_hWnd = nullptr;
    });
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    // SendMessage returns only after WindowProc has handled the text, so the caller's buffer need
    // not outlive this call. Null is sent as an empty text.
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : ""));
}

CString CWnd::GetWindowText() const {
    // The text is copied into the CString as UTF-8 on the UI thread; without a window the result
    // is empty.
    return CallOnUi(
        [this] { return m_hWnd ? CString(TextOf(WidgetOf(m_hWnd)).toStdString()) : CString(); });
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return CallOnUi([this, bEnable]() -> BOOL {
        if (m_hWnd == nullptr) return FALSE;
        QWidget* widget = WidgetOf(m_hWnd);
        // Read before the change, since the result tells the earlier state: enabling a disabled
        // control returns TRUE, enabling it again returns FALSE. Without a window FALSE comes back
        // too.
        const BOOL wasDisabled = widget->isEnabled() ? FALSE : TRUE;
        widget->setEnabled(bEnable != FALSE);
        return wasDisabled;
    });
}

BOOL CWnd::IsWindowEnabled() const {
    return CallOnUi([this]() -> BOOL { return m_hWnd && WidgetOf(m_hWnd)->isEnabled(); });
}

BOOL CWnd::IsWindowVisible() const {
    return CallOnUi([this]() -> BOOL { return m_hWnd && WidgetOf(m_hWnd)->isVisible(); });
}

BOOL CWnd::IsIconic() const {
    return CallOnUi([this]() -> BOOL { return m_hWnd && WidgetOf(m_hWnd)->isMinimized(); });
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    CallOnUi([this, lpRect] {
        // The origin is fixed at 0,0, so right and bottom are the width and height; without a
        // window the rectangle is empty. The caller is blocked meanwhile, so lpRect may point to
        // its stack.
        const QSize size = m_hWnd ? WidgetOf(m_hWnd)->size() : QSize(0, 0);
        *lpRect = RECT{0, 0, size.width(), size.height()};
    });
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return CallOnUi([this, nID]() -> CWnd* {
        DialogWidget* dialog = m_hWnd ? DialogOf(m_hWnd) : nullptr;
        QWidget* control = dialog ? dialog->Control(nID) : nullptr;
        return control ? dialog->WndFor(control) : nullptr;
    });
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // On the UI thread this is a plain nested call of WindowProc; from another thread the caller
    // waits for the result. Without a window the message is dropped and 0 returned.
    return CallOnUi([=]() -> LRESULT { return m_hWnd ? WindowProc(message, wParam, lParam) : 0; });
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallOnUi([=]() -> BOOL {
        if (m_hWnd == nullptr) return FALSE;
        // The window, not this object, decides whether the message is still wanted.
        QPointer<QWidget> window(WidgetOf(m_hWnd));
        // Queued even though this already runs on the UI thread, so the message is handled after
        // the current handler returns. Whatever wParam or lParam points to must therefore live
        // beyond this call.
        QMetaObject::invokeMethod(
            window,
            [this, window, message, wParam, lParam] {
                if (window && m_hWnd == HwndOf(window)) WindowProc(message, wParam, lParam);
            },
            Qt::QueuedConnection);
        // TRUE means queued, not handled.
        return TRUE;
    });
}

CMenu* CWnd::GetSystemMenu(BOOL) const {
    return CallOnUi([this]() -> CMenu* {
        DialogWidget* dialog = m_hWnd ? DialogOf(m_hWnd) : nullptr;
        // Only the dialog's own object gets the menu; one bound to a control inside it gets null.
        return dialog && HwndOf(dialog) == m_hWnd ? dialog->SystemMenu() : nullptr;
    });
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    return CallOnUi([this, nID, pParent]() -> BOOL {
        // An object stands for one window at a time, so one that already has a handle is refused.
        if (m_hWnd != nullptr || pParent == nullptr || pParent->m_hWnd == nullptr) return FALSE;
        DialogWidget* dialog = DialogOf(pParent->m_hWnd);
        QWidget* control = dialog ? dialog->Control(static_cast<int>(nID)) : nullptr;
        return control && dialog->Attach(control, this) ? TRUE : FALSE;
    });
}
