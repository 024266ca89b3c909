// SPDX-License-Identifier: MIT
// The update as a click runs it, without a window, for the tests and benchmarks that look at
// the update's whole outcome (step, block, sum) rather than at what a window shows: the monitor
// held off, the settle, a fresh walk, and the update on what the walk found. The session does
// the same on its worker (core/session).
#pragma once

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "monitor/Monitor.h"
#include "update/Update.h"

#include <functional>
#include <optional>

namespace testsupport {

struct ClickedUpdate {
    // None when the walk found no device.
    std::optional<tarvex::UpdateOutcome> outcome;
    // Keeps the monitor off the device, as the closing message does until it is dismissed.
    tarvex::Monitor::Pause pause;
};

ClickedUpdate UpdateAsClicked(tarvex::Monitor& monitor, tarvex::SharedLink& link,
                              tarvex::Clock& clock, const std::function<bool()>& overrideHeld,
                              const tarvex::UpdateObserver& observer);

} // namespace testsupport
