// SPDX-License-Identifier: MIT
// Keeps a Wine session up: it only sleeps, so wineserver and the device driver host stay alive
// between the commands a test runs, and each command finds the HID devices already installed.
// The test ends it with the rest of the session (wineserver -k).
#include <windows.h>

int main() {
    for (;;)
        ::Sleep(INFINITE);
}
