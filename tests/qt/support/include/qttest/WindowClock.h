// SPDX-License-Identifier: MIT
// The clock the window tests hand to the window: waits recorded and shortened as the core
// tests' clock does, and two controls of its own.
//  - Frozen: the monitor's waits never run out, so the monitor never searches and writes
//    nothing; only its stop wakes it. A test then has the bus to itself.
//  - A held settle: the update's first wait (its settle) does not end until the test lets it,
//    so a test can act at a known point of an update: it has started, and nothing of it has
//    reached the device.
#pragma once

#include "testsupport/TestClock.h"

#include <condition_variable>
#include <mutex>

namespace qttest {

class WindowClock : public testsupport::TestClock {
public:
    explicit WindowClock(bool frozen = false) : m_frozen(frozen) {}

    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds duration, const std::function<bool()>& wake) override;
    void Sleep(std::chrono::milliseconds duration) override;

    // From now on each Sleep waits until ReleaseSettle.
    void HoldSettle();
    void ReleaseSettle();
    // Whether a Sleep is waiting for ReleaseSettle now.
    bool SettleHeld() const;

private:
    bool m_frozen;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    bool m_waiting = false;
};

} // namespace qttest
