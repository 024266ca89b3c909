// SPDX-License-Identifier: MIT
#include "testsupport/TestClock.h"

#include <thread>

namespace testsupport {

std::chrono::microseconds TestClock::Scaled(std::chrono::milliseconds duration) const {
    // Scaled in microseconds so that short waits survive: 5 ms at 0.01 gives 50 microseconds,
    // where whole milliseconds would give 0.
    return std::chrono::microseconds(static_cast<long long>(duration.count() * 1000 * m_scale));
}

void TestClock::Record(std::chrono::milliseconds duration) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waits.push_back(duration);
}

bool TestClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                        std::chrono::milliseconds duration, const std::function<bool()>& wake) {
    // Recorded before waiting, so a wait that wake cuts short still counts at its full length.
    Record(duration);
    return cv.wait_for(lock, Scaled(duration), wake);
}

void TestClock::Sleep(std::chrono::milliseconds duration) {
    Record(duration);
    std::this_thread::sleep_for(Scaled(duration));
}

std::chrono::steady_clock::time_point TestClock::Now() {
    const auto real = std::chrono::steady_clock::now() - m_start;
    // At scale 0.01, 10 ms of real time reads as 1 s; dividing by a double gives a fractional
    // duration, hence the cast back.
    return m_start +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(real / m_scale);
}

std::vector<std::chrono::milliseconds> TestClock::Waits() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waits;
}

void TestClock::ClearWaits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waits.clear();
}

} // namespace testsupport
