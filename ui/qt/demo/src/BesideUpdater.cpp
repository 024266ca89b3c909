// SPDX-License-Identifier: MIT
#include "BesideUpdater.h"

#include "simdemo/ControlWindow.h"
#include "uiqt/MainWindow.h"

#include "res/Resource.h"

#include <QScreen>

namespace simdemo {
namespace {

constexpr int GAP_PX = 12;

} // namespace

void ShowBesideUpdater(ControlWindow& control, uiqt::MainWindow& updater) {
    const QRect frame = updater.frameGeometry();
    const QRect screen = updater.screen()->availableGeometry();
    const int width = control.sizeHint().width();
    int x = frame.right() + 1 + GAP_PX;
    if (x + width > screen.right() + 1 && frame.left() - GAP_PX - width >= screen.left())
        x = frame.left() - GAP_PX - width;
    control.move(x, frame.top());
    control.show();
    control.WatchUpdateButton(updater.Control(IDC_UPDATE));
}

} // namespace simdemo
