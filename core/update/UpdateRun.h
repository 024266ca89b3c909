// SPDX-License-Identifier: MIT
// The update's run, the one every caller makes: the window's click, the command line's update
// of one device or of each, the tests and the benchmarks. It holds the monitor off and takes
// the link from it in one step, settles, walks for the device, and runs the update on what the
// walk found.
#pragma once

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "monitor/Monitor.h"
#include "update/Payload.h"
#include "update/Update.h"

#include <chrono>
#include <optional>
#include <string>

namespace tarvex {

// Pause between holding the monitor off and the update's first use of the device: a keep-alive
// the monitor had begun just before has finished by then.
constexpr std::chrono::milliseconds UPDATE_SETTLE_WAIT{100};

struct UpdateRequest {
    Release release = BuiltInRelease();
    // Write the release also to a device that reports its version or a newer one, which the
    // version gate refuses otherwise: a Shift key held at the click, or --force.
    bool allowEqualOrOlder = false;
    // The interface to open; none: the first the walk finds, as a click takes it.
    std::optional<std::string> path;
    // Asked to hold sleep and shutdown off while the blocks are written; none: nothing is asked.
    Inhibitor* inhibitor = nullptr;
};

struct UpdateRun {
    // Found: the update ran on the device at `path`, and `outcome` is how it ended. Otherwise
    // nothing was sent: no device was there, or none would open (`openResult` says why).
    WalkResult walk = WalkResult::NoDevice;
    hid::Result openResult = hid::Result::Ok;
    std::string path;
    UpdateOutcome outcome;
    // Keeps the monitor off the device until released, as the closing message does until it
    // is dismissed. Holds nothing for a run without a monitor.
    Monitor::Pause pause;

    bool Ran() const { return walk == WalkResult::Found; }
};

// The run of a click: the monitor's link, handed over by its pause.
UpdateRun RunUpdate(Monitor& monitor, Clock& clock, const UpdateRequest& request,
                    const UpdateObserver& observer = {});
// The run on a link of the caller's own, with no monitor beside it.
UpdateRun RunUpdate(BootLoaderLink& link, Clock& clock, const UpdateRequest& request,
                    const UpdateObserver& observer = {});

} // namespace tarvex
