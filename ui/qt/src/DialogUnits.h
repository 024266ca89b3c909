// SPDX-License-Identifier: MIT
// Fonts and dialog units. A template gives every size in dialog units: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an eighth of its
// height, so the window keeps the template's proportions whatever font it gets.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace uiqt {

// The template's face at its size, or the desktop's own sans-serif when that face is missing.
QFont DialogFont(const char* typeface, int pointSize);

// The font's average character width and its height, in pixels.
QSize DialogBaseUnits(const QFont& font);

QRect DialogUnitsToPixels(const QSize& baseUnits, int x, int y, int cx, int cy);

} // namespace uiqt
