/*
 * Lays out a dialog window from its template and passes what happens to it on to the owning
 * CDialog. Construction runs from font to base units to window size, then to the system menu and
 * the controls, each step using the ones before. Afterwards paint, close, key and menu events go
 * through Dispatch into the owner's WindowProc, which decides what they mean. The window also
 * records which CWnd stands for which control, and clears those handles when it is destroyed.
 */
#include "DialogWidget.h"

#include "qtbackend/QtBackend.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace qtbackend {

// The template is kept by reference, so it must outlive the window. The owner's m_hWnd is set by
// CreateDialogWindow only after this constructor returns.
DialogWidget::DialogWidget(CDialog* owner, const res::DialogTemplate& dlgTemplate,
                           QWidget* ownerWindow)
    : QDialog(ownerWindow), m_owner(owner), m_template(dlgTemplate) {
    // DestroyWindow deletes the widget itself, so Qt must not delete it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromLatin1(dlgTemplate.caption));
    setFont(DialogFont(dlgTemplate.typeface, dlgTemplate.pointSize));
    m_baseUnits = DialogBaseUnits(font());
    // With base units of 8 by 16 pixels, a template of 200 by 100 units gives a client area of 400
    // by 200 pixels.
    const QRect client = DialogUnitsToPixels(m_baseUnits, 0, 0, dlgTemplate.cx, dlgTemplate.cy);
    setFixedSize(client.size()); // the frame is not sizable

    // CustomizeWindowHint switches off the default title bar buttons, so only those the template
    // asks for are added.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dlgTemplate.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dlgTemplate.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);

    if (dlgTemplate.style & WS_SYSMENU) {
        // The window commands this window has; what the program appends follows them.
        if (dlgTemplate.style & WS_MINIMIZEBOX)
            m_menuData.items.push_back({MF_STRING, SC_MINIMIZE, "Mi&nimize"});
        m_menuData.items.push_back({MF_STRING, SC_CLOSE, "&Close"});
        // The handle refers to m_menuData inside this window. It stays null without WS_SYSMENU,
        // which is how SystemMenu knows there is no menu.
        m_menu.m_hMenu = HmenuOf(&m_menuData);
    }
    BuildControls();
}

// Runs before QWidget deletes the child controls, so no CWnd is left with a handle to a dead
// widget. Attached objects belong to the program and only lose their handle; temporary ones are
// freed here.
DialogWidget::~DialogWidget() {
    for (auto& [control, wnd] : m_attached)
        wnd->m_hWnd = nullptr;
    m_attached.clear();
    for (auto& [control, wnd] : m_temporary)
        wnd->m_hWnd = nullptr;
    m_temporary.clear();
    if (m_owner->m_hWnd == HwndOf(this)) m_owner->m_hWnd = nullptr;
}

QWidget* DialogWidget::Control(int id) const {
    for (const auto& [controlId, control] : m_controls) {
        if (controlId == id) return control;
    }
    return nullptr;
}

// A temporary CWnd is made at the first request and kept, so repeated calls for an unattached
// control return the same pointer.
CWnd* DialogWidget::WndFor(QWidget* control) {
    auto attached = m_attached.find(control);
    if (attached != m_attached.end()) return attached->second;
    std::unique_ptr<CWnd>& temporary = m_temporary[control];
    if (!temporary) {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = HwndOf(control);
    }
    return temporary.get();
}

// A control takes one binding at a time, and a second is refused. The window does not own wnd,
// which must stay alive until it is detached or the window goes, because the destructor writes to
// it.
bool DialogWidget::Attach(QWidget* control, CWnd* wnd) {
    if (m_attached.count(control) != 0) return false;
    m_attached[control] = wnd;
    wnd->m_hWnd = HwndOf(control);
    return true;
}

void DialogWidget::Detach(CWnd* wnd) {
    for (auto it = m_attached.begin(); it != m_attached.end(); ++it) {
        if (it->second == wnd) {
            m_attached.erase(it);
            break;
        }
    }
    wnd->m_hWnd = nullptr;
}

CMenu* DialogWidget::SystemMenu() {
    return m_menu.m_hMenu ? &m_menu : nullptr;
}

// The popup is built afresh from m_menuData each time, so items appended through CMenu appear at
// the next opening.
void DialogWidget::ShowSystemMenu(const QPoint& globalPos) {
    if (SystemMenu() == nullptr) return;
    auto* popup = new QMenu(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("systemMenu"));
    for (const SystemMenuItem& item : m_menuData.items) {
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromLatin1(item.text.c_str()));
        action->setData(item.id);
        action->setEnabled((item.flags & MF_GRAYED) == 0);
    }
    // The command follows once the menu has gone, as a system menu's choice does.
    QPointer<DialogWidget> self(this);
    connect(popup, &QMenu::triggered, this, [self](QAction* action) {
        const UINT id = action->data().toUInt();
        QMetaObject::invokeMethod(
            self,
            [self, id] {
                // The window may be destroyed while the call is queued; the QPointer is null then.
                if (self) self->Dispatch(WM_SYSCOMMAND, id, 0);
            },
            Qt::QueuedConnection);
    });
    popup->popup(globalPos);
}

// The HDC is the QPainter's address, which DrawIcon casts back. Qt allows painting on a widget
// only during its paintEvent, so CPaintDC must be created and destroyed while WM_PAINT is handled.
HDC DialogWidget::BeginPaintDC() {
    m_painter = std::make_unique<QPainter>(this);
    return reinterpret_cast<HDC>(m_painter.get());
}

void DialogWidget::EndPaintDC() {
    m_painter.reset();
}

LRESULT DialogWidget::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_owner->WindowProc(message, wParam, lParam);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The window system's close (title bar button, Alt+F4) is the dialog's WM_CLOSE; whether
    // and when the window goes is the dialog's to decide.
    event->ignore();
    Dispatch(WM_CLOSE);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier; without removing it, that key would fail the
    // NoModifier test below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Space && mods == Qt::AltModifier) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    if (mods == Qt::NoModifier) {
        // Enter and Esc are the dialog's confirm and cancel commands, whatever buttons it has.
        // A focused push button takes Enter itself, as a click.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Dispatch(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            Dispatch(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
    }
    // Skips QDialog's handler, which has its own Enter and Esc behaviour: clicking the default
    // button and rejecting the dialog.
    QWidget::keyPressEvent(event);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    ShowSystemMenu(event->globalPos());
}

void DialogWidget::paintEvent(QPaintEvent*) {
    Dispatch(WM_PAINT);
}

// Climbs from the widget to its parents but stops at the first window that is no DialogWidget, so
// a control in a message box owned by a dialog yields NULL. A null handle also gives NULL.
DialogWidget* DialogOf(HWND hWnd) {
    for (QWidget* widget = WidgetOf(hWnd); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* dialog = dynamic_cast<DialogWidget*>(widget)) return dialog;
        if (widget->isWindow()) return nullptr;
    }
    return nullptr;
}

} // namespace qtbackend
