#include "BesideUpdater.h"

#include "simdemo/ControlWindow.h"

#include "framework/Framework.h"
#include "qtbackend/QtBackend.h"
#include "res/Resource.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace simdemo {
namespace {

constexpr int LOOK_AGAIN_MS = 20;
constexpr int GAP_PX = 12;

// The updater's main window once it is on the screen, else NULL.
CWnd* UpdaterWindow() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    if (main == nullptr || main->m_hWnd == nullptr) return nullptr;
    return qtbackend::WidgetOf(main->m_hWnd)->isVisible() ? main : nullptr;
}

void ShowWhenUpdaterIsUp(QPointer<ControlWindow> control) {
    if (control.isNull()) return;
    CWnd* updater = UpdaterWindow();
    if (updater == nullptr) {
        QTimer::singleShot(LOOK_AGAIN_MS, control, [control] { ShowWhenUpdaterIsUp(control); });
        return;
    }
    QWidget* window = qtbackend::WidgetOf(updater->m_hWnd);
    const QRect frame = window->frameGeometry();
    const QRect screen = window->screen()->availableGeometry();
    // To the right of the updater, or to its left where only that side has room.
    const int width = control->sizeHint().width();
    int x = frame.right() + 1 + GAP_PX;
    if (x + width > screen.right() + 1 && frame.left() - GAP_PX - width >= screen.left())
        x = frame.left() - GAP_PX - width;
    control->move(x, frame.top());
    control->show();
    if (CWnd* button = updater->GetDlgItem(IDC_UPDATE))
        control->WatchUpdateButton(qtbackend::WidgetOf(button->m_hWnd));
}

} // namespace

void ShowBesideUpdater(ControlWindow& control) {
    // Shown only after the updater's window: a dialog run without an owner takes the active
    // window as its owner, and the control window is not to be that owner.
    QPointer<ControlWindow> guarded(&control);
    QTimer::singleShot(0, &control, [guarded] { ShowWhenUpdaterIsUp(guarded); });
}

} // namespace simdemo
