// SPDX-License-Identifier: MIT
#include "win32/KeyboardMenu.h"

#include <commctrl.h>
#include <windowsx.h>

namespace ui_win32 {
namespace {

constexpr UINT_PTR KEYBOARD_MENU_SUBCLASS = 1;
constexpr LPARAM FROM_THE_KEYBOARD = -1; // both coordinates -1

LRESULT AskDialog(HWND control) {
    return SendMessageW(GetParent(control), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
                        FROM_THE_KEYBOARD);
}

LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
    switch (message) {
    case WM_CONTEXTMENU:
        if (IsKeyboardContextMenu(lParam)) return AskDialog(control);
        break;
    case WM_KEYUP:
        // The Menu key's release, taken here so that a system that makes a context menu of it
        // in its default procedure does not make a second one.
        if (wParam == VK_APPS) return AskDialog(control);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, &ControlProc, KEYBOARD_MENU_SUBCLASS);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

bool PassKeyboardMenuToDialog(HWND control) {
    return control != nullptr &&
           SetWindowSubclass(control, &ControlProc, KEYBOARD_MENU_SUBCLASS, 0) != FALSE;
}

bool IsKeyboardContextMenu(LPARAM position) {
    // As a 32-bit value in a 64-bit LPARAM the position need not be -1 itself.
    return GET_X_LPARAM(position) == -1 && GET_Y_LPARAM(position) == -1;
}

} // namespace ui_win32
