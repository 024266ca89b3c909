// Virtual devices for the guest's tests, and the interface listing as the walk sees it.
#pragma once

#include "sim/uhid/UhidBootLoader.h"

#include <string>
#include <vector>

namespace guest {

// A boot loader model plugged in through uhid, with its hidraw node once it has appeared
// (empty, and a test failure recorded, when it did not).
struct PluggedDevice {
    explicit PluggedDevice(const sim::Faults& faults = sim::Faults{},
                           sim::uhid::UhidDevice::Identity identity = {});
    sim::uhid::UhidBootLoader loader;
    std::string node;
};

// The device paths the HID layer lists, in the walk's order.
std::vector<std::string> WalkPaths();

} // namespace guest
