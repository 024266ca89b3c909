// SPDX-License-Identifier: MIT
#include "testsupport/MonitorRig.h"

#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& pred) {
    const auto giveUp = std::chrono::steady_clock::now() + HANG_GUARD;
    // pred runs on the calling thread, about every 200 microseconds, so it must do its own locking
    // for monitor data.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace testsupport
