// Which framework object stands for which window. A window the framework created or attached
// (a dialog, a control bound by DDX_Control) maps to its object; GetDlgItem on a control that no
// object is bound to gets a wrapper object owned here until the dialog goes. Used from the UI
// thread and, for GetDlgItem, from the monitor thread, so every access is under one lock.
#pragma once

#include "framework/Wnd.h"

namespace win32 {

// Records pWnd as the object of hWnd, a child of hParent (NULL for a top-level window).
// pfnOldProc is the window procedure the framework's own replaced, for default processing.
void AttachWindow(CWnd* pWnd, HWND hWnd, HWND hParent, WNDPROC pfnOldProc);
CWnd* LookupWindow(HWND hWnd);
WNDPROC OriginalWindowProc(HWND hWnd);
// The object of a child window: the attached one, else a wrapper that lives as long as its parent.
CWnd* ChildWindow(HWND hWnd, HWND hParent);
// The system menu object of a window, kept while the window exists.
CMenu* SystemMenuOf(HWND hWnd, HMENU hMenu);
// The window is going: its object and those of its children lose their handles, wrappers go.
void DetachWindowTree(HWND hWnd);
// The object is being destroyed: forget it wherever it is recorded.
void ForgetObject(CWnd* pWnd);

} // namespace win32
