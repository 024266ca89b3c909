// SPDX-License-Identifier: MIT
// Puts the control window beside the updater's window.
#pragma once

class QWidget;

namespace simdemo {

class ControlWindow;

// Call once the updater's window is shown: the control window then shows to its right, or to
// its left where only that side of the screen has room.
void ShowBesideUpdater(ControlWindow& control, const QWidget& updater);

} // namespace simdemo
