// SPDX-License-Identifier: MIT
#include "testsupport/EventLog.h"

namespace testsupport {

tarvex::Monitor::EventSink EventLog::Sink() {
    return [this](const tarvex::MonitorEvent& event) {
        // Counted before m_mutex is taken, so the log never holds its own lock while it calls into
        // the bus.
        const unsigned openHandles = m_bus ? m_bus->OpenHandles() : 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back({event, openHandles});
        }
        // Notified after the lock is released, so a woken waiter need not block on it.
        m_added.notify_all();
    };
}

std::vector<EventLog::Entry> EventLog::Entries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::size_t EventLog::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

int EventLog::WaitFor(tarvex::MonitorEvent::Kind kind, std::size_t from) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    int found = -1;
    // The predicate runs before the first sleep, so an event already logged is found at once; on a
    // timeout found stays -1.
    m_added.wait_for(lock, HANG_GUARD, [&] {
        for (std::size_t i = from; i < m_entries.size(); ++i) {
            if (m_entries[i].event.kind == kind) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<tarvex::MonitorEvent> EventLog::At(int position) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // -1, the answer of a WaitFor that timed out, gives an empty optional, as does a position past
    // the end.
    if (position < 0 || static_cast<std::size_t>(position) >= m_entries.size()) return {};
    return m_entries[static_cast<std::size_t>(position)].event;
}

} // namespace testsupport
