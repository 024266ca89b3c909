// SPDX-License-Identifier: MIT
// The session over the simulated port on the test clock, with the plainest front end: the test
// thread is its UI thread. What the monitor and the worker post waits in a queue until the test
// pumps it; every view the session draws is recorded.
#pragma once

#include "testsupport/MonitorRig.h"
#include "testsupport/TestClock.h"

#include "session/Session.h"
#include "sim/RecordingInhibitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

// The simulated port, whose advice for a refusal a test may change while the session runs, as
// the Linux port's changes with the node it was refused.
class AdvisingPort : public sim::SimPort {
public:
    using sim::SimPort::SimPort;
    hid::AccessHint NoAccessHint() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_advice ? *m_advice : sim::SimPort::NoAccessHint();
    }
    void Advise(hid::AccessHint advice) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_advice = std::move(advice);
    }

private:
    mutable std::mutex m_mutex;
    std::optional<hid::AccessHint> m_advice;
};

class SessionRig {
public:
    explicit SessionRig(tarvex::Session::ThreadStarter startThread = &tarvex::Session::StartThread,
                        const tarvex::Release& release = tarvex::BuiltInRelease());

    // Delivers what was posted, in order, until `holds` is true of what has been drawn; false
    // after the hang guard.
    bool PumpUntil(const std::function<bool()>& holds);
    const tarvex::WindowView& View() const { return session.View(); }
    const std::vector<tarvex::WindowView>& Draws() const { return m_draws; }
    // The lines the session gave the window's log.
    const std::vector<std::string>& Logged() const { return m_logged; }

    sim::SimBus bus;
    AdvisingPort port{bus};
    testsupport::TestClock clock;
    sim::RecordingInhibitor inhibitor{bus};

private:
    void Post(const tarvex::SessionEvent& event);

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<tarvex::SessionEvent> m_queue;
    std::vector<tarvex::WindowView> m_draws;
    std::vector<std::string> m_logged;

public:
    // Last: it stops, and its threads post no more, before the queue goes.
    tarvex::Session session;
};

} // namespace sessiontest
