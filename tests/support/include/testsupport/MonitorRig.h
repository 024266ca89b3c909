// SPDX-License-Identifier: MIT
// The monitor over the simulated port, as a front end holds it, with the events it reports
// recorded: the fixture of the monitor and update tests. The bus starts empty; its device
// delays and read bounds take 1/100 of their length, as the test clock's waits do.
#pragma once

#include "testsupport/TestClock.h"

#include "device/BootLoaderLink.h"
#include "monitor/Monitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace testsupport {

// How long a wait for something the monitor does may take before the test gives up: a guard
// against a hang (a failure), never a measure of time; generous for the sanitizer builds.
constexpr std::chrono::seconds HANG_GUARD{60};

// Waits until pred() holds, checking it as the monitor thread runs; false after HANG_GUARD.
bool WaitUntil(const std::function<bool()>& pred);

// The events a monitor reported, in order, with what the bus held at the moment each came.
class EventLog {
public:
    struct Entry {
        tarvex::MonitorEvent event;
        unsigned openHandles; // handles open on the bus as the event was reported
    };

    explicit EventLog(const sim::SimBus& bus) : m_bus(bus) {}
    tarvex::Monitor::EventSink Sink();

    std::vector<Entry> Entries() const;
    std::size_t Count() const;
    // Waits until an event of this kind is reported at position `from` or after it; the
    // position of that event, or -1 after HANG_GUARD.
    int WaitFor(tarvex::MonitorEvent::Kind kind, std::size_t from = 0) const;

private:
    const sim::SimBus& m_bus;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<Entry> m_entries;
};

struct MonitorRig {
    explicit MonitorRig(double clockScale = DEFAULT_TIME_SCALE) : clock(clockScale) {
        bus.SetTimeScale(DEFAULT_TIME_SCALE);
    }

    sim::SimBus bus;
    sim::SimPort port{bus};
    tarvex::SharedLink link{port};
    TestClock clock;
    EventLog events{bus};
    // Last, so that it stops before anything it uses goes.
    tarvex::Monitor monitor{link, clock, events.Sink()};
};

} // namespace testsupport
