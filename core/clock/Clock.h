// SPDX-License-Identifier: MIT
// Where the core's waits and deadlines come from. The program uses the steady clock; a test
// hands the monitor and the update a clock of its own, which can shorten the waits and record
// them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvex {

class Clock {
public:
    virtual ~Clock() = default;

    // Waits `duration` on `cv`, `lock` held on entry and on return, and returns early once
    // `wake()` holds (checked whenever cv is notified). Returns wake().
    virtual bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         std::chrono::milliseconds duration, const std::function<bool()>& wake) = 0;
    // Waits `duration` with nothing to wake it.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // The monotonic time that deadlines are kept on: it never jumps with the wall clock.
    virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
};

class SteadyClock : public Clock {
public:
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds duration, const std::function<bool()>& wake) override;
    void Sleep(std::chrono::milliseconds duration) override;
};

// The one steady clock the program runs on.
Clock& SystemClock();

} // namespace tarvex
