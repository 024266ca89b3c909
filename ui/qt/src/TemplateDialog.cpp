// SPDX-License-Identifier: MIT
#include "uiqt/TemplateDialog.h"

#include "DialogUnits.h"
#include "uiqt/ObjectNames.h"

#include "res/Resource.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace uiqt {
namespace {

// Enter, from either key; `withShift`: Shift may be held too, as for a click with Shift held.
bool IsEnter(const QKeyEvent& key, bool withShift = false) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (withShift) mods &= ~Qt::ShiftModifier;
    return enter && mods == Qt::NoModifier;
}

} // namespace

TemplateDialog::TemplateDialog(const res::DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    setFont(DialogFont(dialogTemplate.typeface, dialogTemplate.pointSize));
    m_baseUnits = DialogBaseUnits(font());
    const QRect client =
        DialogUnitsToPixels(m_baseUnits, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    setFixedSize(client.size()); // the frame is not sizable

    const bool sysMenu = (dialogTemplate.style & res::style::SysMenu) != 0;
    const bool minimizeBox = (dialogTemplate.style & res::style::MinimizeBox) != 0;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (sysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);

    if (sysMenu) {
        // The window commands this window has; what the program appends follows them.
        if (minimizeBox)
            m_menu.push_back({QStringLiteral("Mi&nimize"), [this] { showMinimized(); }});
        m_menu.push_back({QStringLiteral("&Close"), [this] { End(IDCANCEL); }});
    }
    BuildControls(dialogTemplate);
}

QWidget* TemplateDialog::Control(int id) const {
    for (const auto& [controlId, control] : m_controls) {
        if (controlId == id && control) return control;
    }
    return nullptr;
}

void TemplateDialog::AppendSystemMenuItem(const QString& text, std::function<void()> command) {
    m_menu.push_back({text, std::move(command)});
}

void TemplateDialog::ShowSystemMenu(const QPoint& globalPos) {
    // The Menu key may come both as a key and as the context menu the window system makes of it.
    if (m_menu.empty() || (m_openMenu && m_openMenu->isVisible())) return;
    auto* popup = new QMenu(this);
    m_openMenu = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QLatin1String(SYSTEM_MENU));
    for (const MenuItem& item : m_menu) {
        if (item.text.isEmpty()) {
            popup->addSeparator();
            continue;
        }
        // The command follows once the menu has gone, as a system menu's choice does.
        QAction* action = popup->addAction(item.text);
        connect(action, &QAction::triggered, this, [this, command = item.command] {
            QMetaObject::invokeMethod(this, command, Qt::QueuedConnection);
        });
    }
    popup->popup(globalPos);
}

void TemplateDialog::OnButton(int id) {
    if (id == IDOK || id == IDCANCEL) End(id);
}

void TemplateDialog::End(int id) {
    done(id == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void TemplateDialog::closeEvent(QCloseEvent* event) {
    // The window system's close (title bar button, Alt+F4): whether and when the window goes
    // is End's to decide.
    event->ignore();
    End(IDCANCEL);
}

bool TemplateDialog::TakeSystemMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Space && mods == Qt::AltModifier) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    const bool shiftF10 = key.key() == Qt::Key_F10 && mods == Qt::ShiftModifier;
    const bool menuKey = key.key() == Qt::Key_Menu && mods == Qt::NoModifier;
    if (!shiftF10 && !menuKey) return false;
    ShowSystemMenu(KeyboardMenuPosition());
    return true;
}

QPoint TemplateDialog::KeyboardMenuPosition() const {
    const QWidget* focused = focusWidget();
    if (focused == nullptr) return mapToGlobal(QPoint(0, 0));
    return focused->mapToGlobal(QPoint(0, focused->height()));
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
    if (TakeSystemMenuKey(*event)) return;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        // Enter and Esc confirm and cancel, whatever buttons the dialog has. A focused push
        // button takes Enter itself, as a click (eventFilter).
        if (IsEnter(*event)) {
            End(IDOK);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            End(IDCANCEL);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TemplateDialog::contextMenuEvent(QContextMenuEvent* event) {
    ShowSystemMenu(event->globalPos());
}

bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (TakeSystemMenuKey(key)) return true;
        // Only the default button would take Enter on its own; a plain one is pressed too, and
        // Shift+Enter is a click with Shift held, as in Win32.
        if (auto* button = qobject_cast<QPushButton*>(watched);
            button != nullptr && IsEnter(key, true)) {
            button->click();
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        ShowSystemMenu(KeyboardMenuPosition());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace uiqt
