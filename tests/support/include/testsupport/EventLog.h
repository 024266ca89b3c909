// SPDX-License-Identifier: MIT
// The events a monitor reported, in order, collected as they come: for the tests over the
// simulated bus, with the handles open on it as each came, and for those over a real port.
#pragma once

#include "monitor/Monitor.h"
#include "monitor/MonitorEvent.h"
#include "sim/SimBus.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport {

// How long a wait for something the monitor does may take before the test gives up: a guard
// against a hang (a failure), never a measure of time; generous for the sanitizer builds and
// for a kernel under software emulation.
constexpr std::chrono::seconds HANG_GUARD{60};

class EventLog {
public:
    struct Entry {
        tarvex::MonitorEvent event;
        unsigned openHandles; // handles open on the bus as the event was reported; 0 off the bus
    };

    // Over a real port: no bus to count handles on.
    EventLog() = default;
    explicit EventLog(const sim::SimBus& bus) : m_bus(&bus) {}
    // What the monitor is handed to report to; it must not outlive the log.
    tarvex::Monitor::EventSink Sink();

    std::vector<Entry> Entries() const;
    std::size_t Count() const;
    // Waits until an event of this kind is reported at position `from` or after it; the
    // position of that event, or -1 after HANG_GUARD.
    int WaitFor(tarvex::MonitorEvent::Kind kind, std::size_t from = 0) const;
    // The event at a position WaitFor gave; none for -1.
    std::optional<tarvex::MonitorEvent> At(int position) const;

private:
    const sim::SimBus* m_bus = nullptr;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<Entry> m_entries;
};

} // namespace testsupport
