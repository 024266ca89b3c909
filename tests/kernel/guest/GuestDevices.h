// SPDX-License-Identifier: MIT
// Virtual devices for the guest's tests, and the interface listing as the walk sees it.
#pragma once

#include "sim/uhid/UhidBootLoader.h"

#include "hid/HidPort.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace guest {

// A boot loader model plugged in through uhid, with its hidraw node once it has appeared
// (empty, and a test failure recorded, when it did not).
// When the test has failed, its last reports are printed as it goes: the device's log around
// the failure.
struct PluggedDevice {
    explicit PluggedDevice(const sim::Faults& faults = sim::Faults{},
                           sim::uhid::UhidDevice::Identity identity = {});
    ~PluggedDevice();
    PluggedDevice(const PluggedDevice&) = delete;
    PluggedDevice& operator=(const PluggedDevice&) = delete;

    std::mutex logLock; // the device's thread writes the log, the test's reads it
    std::deque<std::string> log;
    sim::uhid::UhidBootLoader loader;
    std::string node;
};

// A device that reports this version and accepts an update.
sim::Faults DeviceAt(std::uint16_t version);

// The paths the port lists for the device's ids, in the walk's order.
std::vector<std::string> WalkPaths(hid::Port& port);

// Whether the kernel ever handed the device an open of its node.
bool WasOpened(const sim::uhid::UhidDevice& device);
// Whether the last thing the device was handed is a close of its node.
bool IsClosed(const sim::uhid::UhidDevice& device);

// The kernel queues opens and closes for the device's thread: this waits until `holds` is true,
// within a guard that only a fault runs into.
bool Eventually(const std::function<bool()>& holds);

} // namespace guest
