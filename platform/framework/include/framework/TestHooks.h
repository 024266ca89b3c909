// Hooks through which tests steer the platform where a test cannot steer the real thing:
// a thread that fails to start, a held Shift key, an answered message box, a missing string,
// a modal dialog that must be ended from inside its run. The program never calls these.
#pragma once

#include "framework/Types.h"

#include <functional>

class CDialog;

// The next n calls of AfxBeginThread fail (return NULL) without starting a thread.
void AfxTestFailThreadStarts(int n);

// Answers GetKeyState for that key: held or released, overriding the keyboard; the override
// lasts until AfxTestResetHooks.
void AfxTestSetKeyHeld(int nVirtKey, bool held);

// While set, CWnd::MessageBox calls this in place of showing a modal box and returns its result.
using AfxMessageBoxHandler = std::function<int(const char* text, const char* caption, UINT type)>;
void AfxTestSetMessageBoxHandler(AfxMessageBoxHandler handler);

// Replaces the string table entry: text, or NULL for a missing string.
void AfxTestSetString(UINT nID, const char* text);

// Called on the UI thread once each modal dialog is shown and its loop runs; the handler
// may inspect the dialog and end it.
using AfxModalHook = std::function<void(CDialog& dialog)>;
void AfxTestSetModalHook(AfxModalHook hook);

// Back to the real keyboard, message boxes, strings, modal runs and thread starts.
void AfxTestResetHooks();
