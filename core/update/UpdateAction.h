// SPDX-License-Identifier: MIT
// What the "Update" button does, for any front end: hold the monitor off, let a keep-alive
// already under way settle, walk for the device again and run the update on what the walk
// found. Runs on the caller's thread; a window runs it on a worker so that it keeps painting.
#pragma once

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "monitor/Monitor.h"
#include "update/Update.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex {

// Pause between holding the monitor off and the first use of the device.
constexpr std::chrono::milliseconds UPDATE_SETTLE_WAIT{100};

struct UpdateRun {
    // None when the walk found no device: then nothing is shown.
    std::optional<UpdateOutcome> outcome;
    // Keeps the monitor off the device. Release it once the closing message is dismissed.
    Monitor::Pause pause;
};

UpdateRun RunUpdateAction(Monitor& monitor, SharedLink& link, Clock& clock, const Release& release,
                          const std::function<bool()>& overrideHeld,
                          const UpdateObserver& observer);

} // namespace tarvex
