// SPDX-License-Identifier: MIT
#include "GuestDevices.h"

#include "device/Protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace guest {

namespace {
constexpr std::size_t LOG_LINES = 40;
} // namespace

PluggedDevice::PluggedDevice(const sim::Faults& faults, sim::uhid::UhidDevice::Identity identity)
    : loader(faults, std::move(identity)) {
    // Set before Plug so that the earliest reports are logged too. The callback holds a pointer to
    // this object, which is why it can be neither copied nor moved.
    loader.TraceLines([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logLock);
        log.push_back(line);
        // Keeps the newest 40 lines: the 41st pushes out the oldest.
        if (log.size() > LOG_LINES) log.pop_front();
    });
    std::string error;
    // A failure here does not stop the test, it only leaves node empty, so tests check node before
    // using it.
    if (!loader.Plug(&error)) {
        ADD_FAILURE() << "virtual device not created: " << error;
        return;
    }
    node = loader.WaitForNode(5000);
    if (node.empty()) ADD_FAILURE() << "no hidraw node appeared";
}

// The loader still exists while this runs, so the lock is needed. It is destroyed before the log
// and its lock, which are declared ahead of it.
PluggedDevice::~PluggedDevice() {
    if (!::testing::Test::HasFailure()) return;
    std::lock_guard<std::mutex> lock(logLock);
    std::printf("the device %s's last %zu reports:\n", node.c_str(), log.size());
    for (const std::string& line : log)
        std::printf("  %s\n", line.c_str());
}

sim::Faults DeviceAt(std::uint16_t version) {
    sim::Faults faults;
    faults.version = version;
    faults.modeByte = 0x96;
    return faults;
}

std::vector<std::string> WalkPaths(hid::Port& port) {
    std::vector<std::string> paths;
    for (const hid::InterfaceInfo& info :
         port.List(tarvex::DEVICE_VENDOR_ID, tarvex::DEVICE_PRODUCT_ID))
        paths.push_back(info.path);
    return paths;
}

// Stays true after the node is closed again, as it looks at the count of opens.
bool WasOpened(const sim::uhid::UhidDevice& device) {
    return device.OpenCount() > 0;
}

bool IsClosed(const sim::uhid::UhidDevice& device) {
    const std::vector<sim::uhid::UhidEvent> events = device.Events();
    // A device with no events yet counts as not closed.
    return !events.empty() && events.back().kind == sim::uhid::UhidEvent::Close;
}

bool Eventually(const std::function<bool()>& holds) {
    constexpr auto kGuard = std::chrono::seconds(10);
    const auto until = std::chrono::steady_clock::now() + kGuard;
    // The condition is tested before the time, so it is tried at least once and one that already
    // holds returns without sleeping.
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace guest
