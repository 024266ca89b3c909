// SPDX-License-Identifier: MIT
// One hot-plug cycle's plan, the same for the Linux and the Windows port's benchmark: the device
// each cycle plugs in, when it is created and destroyed over the monitor's waits, and the moment
// the monitor's first version request reached it.
#pragma once

#include "sim/uhid/UhidBootLoader.h"

#include <chrono>
#include <optional>
#include <thread>

namespace bench {

// An older release with a recognised mode byte: the monitor identifies it and keeps it alive.
inline sim::Faults CycleDevice() {
    sim::Faults faults;
    faults.version = 0x0122;
    faults.modeByte = 0x96;
    return faults;
}

// Devices are created at an even spread over the 1 s search wait that began at `searchStarted`,
// and destroyed at an even spread over the 200 ms keep-alive wait after they were recognised.
template <class TimePoint> TimePoint CreateMoment(TimePoint searchStarted, int cycle) {
    using namespace std::chrono_literals;
    return searchStarted + 50ms + 100ms * (cycle % 10);
}
template <class TimePoint> TimePoint DestroyMoment(TimePoint recognised, int cycle) {
    using namespace std::chrono_literals;
    return recognised + 210ms + 20ms * (cycle % 10);
}

// When the device created at `created` had taken its first output report, the monitor's version
// request; none within `guard`, nullopt.
template <class Clock>
std::optional<typename Clock::time_point> FirstRequest(const sim::uhid::UhidBootLoader& device,
                                                       typename Clock::time_point created,
                                                       typename Clock::duration guard) {
    while (device.Device().OutputCount() == 0 && Clock::now() - created < guard)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (device.Device().OutputCount() == 0) return std::nullopt;
    return Clock::now();
}

} // namespace bench
