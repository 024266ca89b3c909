// SPDX-License-Identifier: MIT
// The monitor's tests' fixture: a monitor over the simulated port on the test clock.
#pragma once

#include "testsupport/MonitorRig.h"
#include "testsupport/Wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

namespace monitortest {

using namespace testsupport;
using tarvex::MonitorEvent;
using Kind = tarvex::MonitorEvent::Kind;
using std::chrono::milliseconds;

class MonitorTest : public ::testing::Test {
protected:
    explicit MonitorTest(double clockScale = DEFAULT_TIME_SCALE) : rig(clockScale) {}

    void Start() { ASSERT_TRUE(rig.monitor.Start()); }
    // The event at `at`, which the test has waited for.
    MonitorEvent EventAt(int at) const { return rig.events.Entries().at(at).event; }
    // Waits until the clock has been asked for `more` waits beyond those asked so far: that
    // many passes of the monitor.
    bool WaitForPasses(std::size_t more) {
        const std::size_t target = rig.clock.Waits().size() + more;
        return WaitUntil([&] { return rig.clock.Waits().size() >= target; });
    }
    std::size_t KeepAlives() const { return Only(rig.bus.Traffic(), IsKeepAlive).size(); }

    MonitorRig rig;
    sim::SimBus& bus = rig.bus;
};

} // namespace monitortest
