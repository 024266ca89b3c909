// The window of a CDialog: built from its template, it turns what the user does into the
// messages the dialog's message map expects (WM_COMMAND, WM_CLOSE, WM_SYSCOMMAND, WM_PAINT).
#pragma once

#include "SystemMenu.h"

#include "framework/Wnd.h"
#include "res/Templates.h"

#include <QDialog>
#include <QPainter>

#include <map>
#include <memory>
#include <vector>

namespace qtbackend {

class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* owner, const res::DialogTemplate& dlgTemplate, QWidget* ownerWindow);
    ~DialogWidget() override;

    CDialog* Owner() const { return m_owner; }
    const res::DialogTemplate& Template() const { return m_template; }
    QSize BaseUnits() const { return m_baseUnits; }

    // The control with that id (the first, for IDC_STATIC), or NULL.
    QWidget* Control(int id) const;
    // The CWnd for a control: the member bound to it, else one the window keeps for it.
    CWnd* WndFor(QWidget* control);
    bool Attach(QWidget* control, CWnd* wnd);
    void Detach(CWnd* wnd);

    // The system menu, or NULL for a window without one.
    CMenu* SystemMenu();
    void ShowSystemMenu(const QPoint& globalPos);

    // The device context of the paint under way, for CPaintDC.
    HDC BeginPaintDC();
    void EndPaintDC();

    // Sends a message to the dialog's window procedure on behalf of the window system.
    LRESULT Dispatch(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildControl(const res::DialogItem& item);

    CDialog* m_owner;
    const res::DialogTemplate& m_template;
    QSize m_baseUnits;
    std::vector<std::pair<int, QWidget*>> m_controls; // template order
    std::map<QWidget*, CWnd*> m_attached;
    std::map<QWidget*, std::unique_ptr<CWnd>> m_temporary;
    SystemMenuData m_menuData;
    CMenu m_menu;
    std::unique_ptr<QPainter> m_painter;
};

// The dialog window a handle belongs to (the dialog itself or one of its controls), or NULL.
DialogWidget* DialogOf(HWND hWnd);

} // namespace qtbackend
