// SPDX-License-Identifier: MIT
// Drives a window that runs its own modal loop: a step runs from a thread timer inside that
// loop, so the window is checked exactly as the program runs it, with no hook in the program.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace check {

// Runs `step` from a message loop of this thread once a dialog of this thread captioned
// `caption` is there: the timer that looks for it fires inside whichever loop runs, so a step
// can look at a modal box from inside the box's own loop. Fails the check when no such window
// appears within five minutes, and closes it should it come later.
void WhenShown(const char* caption, std::function<void(HWND)> step);

// Dispatches what is queued for this thread, as a message loop would.
void DispatchPending();
// Dispatches messages until `done` holds, waiting for more between tries; false when it
// still does not hold after `tries` waits of at most 10 ms each (a bound for a broken run).
bool DispatchUntil(const std::function<bool()>& done, int tries = 1000);

std::string TextOf(HWND window);
std::string ItemText(HWND dialog, int id);
// The top-level window of this thread with this caption and class "#32770", or NULL.
HWND FindThreadDialog(const char* caption);

} // namespace check
