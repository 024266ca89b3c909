// What the Qt backend exposes beyond the framework's own classes, for its tests and for
// windows of our own (the demo's control window): how a window handle maps to a widget,
// and the dialog-unit conversion the templates are laid out with.
#pragma once

#include "framework/Types.h"

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace qtbackend {

// A window handle of this backend is the address of its QWidget.
inline QWidget* WidgetOf(HWND hWnd) {
    return reinterpret_cast<QWidget*>(hWnd);
}
inline HWND HwndOf(QWidget* widget) {
    return reinterpret_cast<HWND>(widget);
}

// The dialog font of a template: the face it names, else the desktop's sans-serif, at its size.
QFont DialogFont(const char* typeface, int pointSize);
// Dialog base units of a font: the average width of its letters and its height, in pixels.
QSize DialogBaseUnits(const QFont& font);
// A rectangle in dialog units in pixels: x by a quarter, y by an eighth of the base units.
QRect DialogUnitsToPixels(const QSize& baseUnits, int x, int y, int cx, int cy);

} // namespace qtbackend
