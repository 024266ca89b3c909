// SPDX-License-Identifier: MIT
// Everything that changes what the window shows: what the monitor and the update's worker
// report (SessionEvent, handed across threads as plain values), and what the user does.
#pragma once

#include "monitor/MonitorEvent.h"
#include "session/WindowView.h"

#include <cstdint>
#include <variant>

namespace tarvex {

// The update's bar moved.
struct UpdateProgress {
    unsigned position = 0;
    unsigned range = 0;
};

// The version the device reported once every block was written.
struct DeviceVersionRead {
    std::uint16_t version = 0;
};

// The update's worker has left its run; the session collects what it came to.
struct UpdateWorkerDone {};

// What the monitor and the update's worker post to the UI thread.
using SessionEvent =
    std::variant<MonitorEvent, UpdateProgress, DeviceVersionRead, UpdateWorkerDone>;

// The update has ended, as the UI thread learns it.
struct UpdateEnded {
    enum class How {
        NotStarted, // no worker could be started: nothing was sent
        NoDevice,   // the click's search found no device: nothing was sent
        Finished,   // the update ran and closes with `message`
    };
    How how = How::NotStarted;
    ClosingMessage message;
    // The monitor's epoch once the update held it off: its events from before are stale.
    std::uint32_t epoch = 0;
};

// The user's actions.
struct UpdateClicked {};
struct MessageDismissed {};
struct CloseRequested {
    int result = 0; // what the window ends with
};
// The program is told to end: a termination signal, or the system's session ending. As a
// close, it never ends an update in the middle; but nobody may be there to dismiss the closing
// message, so the window ends as soon as the update has, without showing it.
struct EndRequested {
    int result = 0;
};

using WindowInput = std::variant<MonitorEvent, UpdateProgress, DeviceVersionRead, UpdateEnded,
                                 UpdateClicked, MessageDismissed, CloseRequested, EndRequested>;

} // namespace tarvex
