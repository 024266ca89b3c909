// SPDX-License-Identifier: MIT
#include "SessionRig.h"

#include "update/Payload.h"

#include <chrono>

namespace sessiontest {

SessionRig::SessionRig(tarvex::Session::ThreadStarter startThread, const tarvex::Release& release)
    : session(port, clock, inhibitor, release,
              {[this](const tarvex::SessionEvent& event) { Post(event); },
               [this](const tarvex::WindowView& view) { m_draws.push_back(view); },
               [this](const std::string& line) { m_logged.push_back(line); }},
              std::move(startThread)) {
    bus.SetTimeScale(testsupport::DEFAULT_TIME_SCALE);
}

// Only queues the event. The session sees it when PumpUntil delivers it, on the thread that pumps.
void SessionRig::Post(const tarvex::SessionEvent& event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
    }
    m_posted.notify_all();
}

bool SessionRig::PumpUntil(const std::function<bool()>& holds) {
    // One deadline for the whole call, not a fresh one per event.
    const auto guard = std::chrono::steady_clock::now() + testsupport::HANG_GUARD;
    for (;;) {
        // Checked before any wait and again after each delivery, so events behind the one that
        // satisfied it stay queued for the next call.
        if (holds()) return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_posted.wait_until(lock, guard, [this] { return !m_queue.empty(); })) return false;
        const tarvex::SessionEvent event = m_queue.front();
        m_queue.pop_front();
        // Deliver must run unlocked: a Post from inside it would lock m_mutex a second time on
        // this thread.
        lock.unlock();
        session.Deliver(event);
    }
}

} // namespace sessiontest
