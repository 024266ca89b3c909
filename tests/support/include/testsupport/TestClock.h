// SPDX-License-Identifier: MIT
// The clock the tests hand to the monitor and the update: every wait takes `scale` of its
// length (1/100 unless told otherwise), so a test sees many monitor passes in little time, and
// every wait asked for is recorded with its full length, so a test can check the program's
// pacing (1,000 ms searches, 200 ms keep-alives, the 100 ms settle) without timing anything.
#pragma once

#include "clock/Clock.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace testsupport {

constexpr double DEFAULT_TIME_SCALE = 0.01;

class TestClock : public tarvex::Clock {
public:
    explicit TestClock(double scale = DEFAULT_TIME_SCALE) : m_scale(scale) {}

    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds duration, const std::function<bool()>& wake) override;
    void Sleep(std::chrono::milliseconds duration) override;
    // Time at the clock's pace: real time since the clock was made, divided by `scale`.
    std::chrono::steady_clock::time_point Now() override;

    // Every wait asked for so far, in order, at its full length.
    std::vector<std::chrono::milliseconds> Waits() const;
    void ClearWaits();

private:
    std::chrono::microseconds Scaled(std::chrono::milliseconds duration) const;
    void Record(std::chrono::milliseconds duration);

    double m_scale;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::mutex m_mutex;
    std::vector<std::chrono::milliseconds> m_waits;
};

} // namespace testsupport
