// SPDX-License-Identifier: MIT
#include "clock/Clock.h"

#include <thread>

namespace tarvex {

bool SteadyClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          std::chrono::milliseconds duration, const std::function<bool()>& wake) {
    // The predicate form rechecks wake() after spurious wakeups and once more at the deadline, so
    // a condition met just then still returns true.
    return cv.wait_for(lock, duration, wake);
}

void SteadyClock::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

Clock& SystemClock() {
    // Built on first use, with thread-safe initialisation.
    static SteadyClock clock;
    return clock;
}

} // namespace tarvex
