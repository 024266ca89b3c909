// SPDX-License-Identifier: MIT
// A run of session events that touches every control of the main window: each front end's
// test delivers it and checks that the window draws the session's view after every event.
#pragma once

#include "session/WindowInput.h"

#include <vector>

namespace testsupport {

inline std::vector<tarvex::SessionEvent> EventsTouchingEveryControl() {
    using Kind = tarvex::MonitorEvent::Kind;
    return {
        tarvex::MonitorEvent{Kind::Recognised, 0x0122, 0},
        tarvex::UpdateProgress{7, 36},
        tarvex::MonitorEvent{Kind::Unknown, 0x0999, 0},
        tarvex::MonitorEvent{Kind::NoAccess, 0, 0},
        tarvex::MonitorEvent{Kind::Busy, 0, 0},
        tarvex::MonitorEvent{Kind::Recognised, 0x1A05, 0},
        tarvex::DeviceVersionRead{0x0123},
        tarvex::MonitorEvent{Kind::Lost, 0, 0},
    };
}

} // namespace testsupport
