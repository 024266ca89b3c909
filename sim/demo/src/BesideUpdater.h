// Puts the control window beside the updater's main window once that window is up, and has it
// watch the updater's "Update" button.
#pragma once

namespace simdemo {

class ControlWindow;

// Returns at once; the window is shown from the updater's own message loop.
void ShowBesideUpdater(ControlWindow& control);

} // namespace simdemo
