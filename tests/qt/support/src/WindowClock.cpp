// SPDX-License-Identifier: MIT
#include "qttest/WindowClock.h"

namespace qttest {

bool WindowClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          std::chrono::milliseconds duration, const std::function<bool()>& wake) {
    // Unfrozen, the base clock decides how long the wait lasts and what it returns.
    if (!m_frozen) return TestClock::WaitFor(cv, lock, duration, wake);
    // The duration is ignored: only a notify on cv with wake() true ends this wait, hence the
    // constant true result.
    cv.wait(lock, wake);
    return true;
}

void WindowClock::Sleep(std::chrono::milliseconds duration) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Set under the same mutex as the wait, so once SettleHeld reports true, a ReleaseSettle
        // cannot be missed.
        m_waiting = m_hold;
        m_released.wait(lock, [this] { return !m_hold; });
        m_waiting = false;
    }
    // The mutex is free again here, so the other controls do not block during the actual sleep.
    TestClock::Sleep(duration);
}

void WindowClock::HoldSettle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
}

void WindowClock::ReleaseSettle() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
    }
    m_released.notify_all();
}

bool WindowClock::SettleHeld() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

} // namespace qttest
