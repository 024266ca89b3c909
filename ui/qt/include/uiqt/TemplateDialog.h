// SPDX-License-Identifier: MIT
// A dialog window built from a template of res/: the template's caption, font, size and
// controls, each placed in dialog units and named (uiqt/ObjectNames.h), each field named for a
// screen reader after the label before it. Like a dialog of the other platform, it has a system
// menu of its own (Linux window managers keep their window menu to themselves, and most take
// Alt+Space for it): Alt+Space, Shift+F10 and the Menu key open it wherever the focus is, and so
// does a right click outside the fields. Enter presses a focused push button and otherwise ends the
// dialog, as Esc does. How it ends is the subclass's to decide: every way of ending comes to End().
#pragma once

#include "res/Templates.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

namespace uiqt {

class TemplateDialog : public QDialog {
public:
    TemplateDialog(const res::DialogTemplate& dialogTemplate, QWidget* parent);

    // The control with that id (the first, for the shared id of labels), or nullptr.
    QWidget* Control(int id) const;
    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }

    // Opens the system menu with its top left corner at globalPos, unless it is open already.
    void ShowSystemMenu(const QPoint& globalPos);

protected:
    // The system menu's items after the window commands; an empty text is a separator.
    void AppendSystemMenuItem(const QString& text, std::function<void()> command);
    // A push button of the template was clicked.
    virtual void OnButton(int id);
    // Enter (IDOK), Esc, the window's close button or the menu's Close (IDCANCEL).
    virtual void End(int id);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The controls' keyboard requests for a menu: the system menu's keys, and the context menu
    // the window system makes of the Menu key, which a field would answer with its own menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MenuItem {
        QString text;
        std::function<void()> command;
    };
    void BuildControls(const res::DialogTemplate& dialogTemplate);
    QWidget* BuildControl(const res::DialogItem& item);
    // Opens the system menu if the key is one of its keys.
    bool TakeSystemMenuKey(const QKeyEvent& key);
    // Where a menu opened from the keyboard goes: below the focused control.
    QPoint KeyboardMenuPosition() const;

    QSize m_baseUnits;
    // Template order; a control destroyed on its own drops out.
    std::vector<std::pair<int, QPointer<QWidget>>> m_controls;
    std::vector<MenuItem> m_menu;
    QPointer<QMenu> m_openMenu;
};

} // namespace uiqt
