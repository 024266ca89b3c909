// SPDX-License-Identifier: MIT
// The keyboard's context menu in a dialog: Shift+F10 and the Menu key open the dialog's own
// context menu (the main window's system menu) from whichever control has the focus. An edit
// control answers them with its own Copy menu and never asks its dialog, and not every system
// turns the Menu key into a context menu, so the dialog's focusable controls are made to pass
// both on. A context menu asked for with the mouse still shows the control's own.
#pragma once

#include <windows.h>

namespace ui_win32 {

// From now until it is destroyed, `control` sends its dialog WM_CONTEXTMENU at the position
// (-1, -1) for Shift+F10 and the Menu key.
bool PassKeyboardMenuToDialog(HWND control);

// Whether a WM_CONTEXTMENU's position says it came from the keyboard.
bool IsKeyboardContextMenu(LPARAM position);

} // namespace ui_win32
