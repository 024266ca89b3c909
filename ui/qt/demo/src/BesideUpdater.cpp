// SPDX-License-Identifier: MIT
#include "BesideUpdater.h"

#include "simdemo/ControlWindow.h"
#include <QScreen>
#include <QWidget>

namespace simdemo {
namespace {

// Places the control window level with the updater's top edge, to its right by preference, and
// shows it.
constexpr int GAP_PX = 12;

} // namespace

void ShowBesideUpdater(ControlWindow& control, const QWidget& updater) {
    const QRect frame = updater.frameGeometry();
    const QRect screen = updater.screen()->availableGeometry();
    const int width = control.sizeHint().width();
    // QRect's right() is the last pixel inside: a frame at 100, 400 wide, gives 499, so x is 512.
    int x = frame.right() + 1 + GAP_PX;
    // Goes left only if it fits there; otherwise it stays right.
    if (x + width > screen.right() + 1 && frame.left() - GAP_PX - width >= screen.left())
        x = frame.left() - GAP_PX - width;
    control.move(x, frame.top());
    control.show();
}

} // namespace simdemo
