// SPDX-License-Identifier: MIT
// The check groups of the Windows check program.
#pragma once

#include <windows.h>

// The dialog has the controls, caption and style of template `id`.
void CheckAgainstTemplate(HWND dialog, unsigned id);

void CheckMainWindow();
// The main window's fields through MSAA.
void CheckAccessibility();
void CheckWindowPort();
void CheckResources(const char* exePath);
// The UTF-8 to UTF-16 conversion of the window's texts.
void CheckWiden();
