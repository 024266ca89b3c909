// SPDX-License-Identifier: MIT
// The monitor over the simulated port, as a front end holds it, with the events it reports
// recorded: the fixture of the monitor and update tests. The bus starts empty; its device
// delays and read bounds take 1/100 of their length, as the test clock's waits do.
#pragma once

#include "testsupport/EventLog.h"
#include "testsupport/TestClock.h"

#include "device/BootLoaderLink.h"
#include "monitor/Monitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <functional>
#include <utility>

namespace testsupport {

// Waits until pred() holds, checking it as the monitor thread runs; false after HANG_GUARD.
bool WaitUntil(const std::function<bool()>& pred);

// The rig on a clock of the test's choosing, made from `clockArgs`.
template <class RigClock> struct MonitorRigOn {
    template <class... ClockArgs>
    explicit MonitorRigOn(ClockArgs&&... clockArgs) : clock(std::forward<ClockArgs>(clockArgs)...) {
        bus.SetTimeScale(DEFAULT_TIME_SCALE);
    }

    sim::SimBus bus;
    sim::SimPort port{bus};
    tarvex::SharedLink link{port};
    RigClock clock;
    EventLog events{bus};
    // Last, so that it stops before anything it uses goes.
    tarvex::Monitor monitor{link, clock, events.Sink()};
};

// On the test clock, whose waits take 1/100 of their length unless a scale is given.
using MonitorRig = MonitorRigOn<TestClock>;

} // namespace testsupport
