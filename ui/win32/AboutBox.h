// SPDX-License-Identifier: MIT
// The About box: template IDD_ABOUT, run modally over its owner (the owner takes no input
// while it runs); OK, Enter, Esc and its close button end it.
#pragma once

#include <windows.h>

namespace ui_win32 {

// IDOK or IDCANCEL as the box was ended, -1 when it could not be made.
INT_PTR RunAboutBox(HINSTANCE instance, HWND owner);

} // namespace ui_win32
