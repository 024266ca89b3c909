// The plain platform calls the dialog code makes. On Windows these are the system's own;
// elsewhere the framework provides them with the same names and effects.
#pragma once

#include "framework/Types.h"

#ifndef _WIN32
// A wait of that length, scaled by AfxSetTimeScale (1 unless a test shortens the waits).
void Sleep(DWORD dwMilliseconds);
// The state of a key; a key is held when the high bit of the result is set.
SHORT GetKeyState(int nVirtKey);
int GetSystemMetrics(int nIndex);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
#endif

// Scales every Sleep of the program (and the simulated device's waits) by this factor;
// tests shorten the program's 1,000, 200 and 100 ms waits this way. Linux builds only.
void AfxSetTimeScale(double factor);
double AfxGetTimeScale();
