// SPDX-License-Identifier: MIT
// How the window's view changes: one pure function of the view and an input, for both windows.
//
// - The monitor alone fills the device fields and enables "Update"; the update writes the bar
//   and, once every block is verified, the device version.
// - A click is taken only while "Update" is enabled for a recognised device. It makes the
//   window busy until the closing message is dismissed: another click does nothing, the wait cursor
//   shows until the update ends, and a close waits for the end.
// - A monitor event formed before the latest update held the monitor off is stale and dropped,
//   and so is any that comes while the window is busy (the monitor is paused by then, or about
//   to be).
#pragma once

#include "session/WindowInput.h"
#include "session/WindowView.h"

#include <cstdint>
#include <string>

namespace tarvex {

// The view as the window opens: the device fields empty, "Update" off, the version of the
// release the session writes. `noAccessText` is what the device name field says of a device
// this user may not open.
WindowView InitialView(std::string noAccessText, std::uint16_t releaseVersion);

WindowView NextView(const WindowView& view, const WindowInput& input);

} // namespace tarvex
