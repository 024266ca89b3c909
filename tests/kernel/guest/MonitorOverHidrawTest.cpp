// SPDX-License-Identifier: MIT
// The monitor on the Linux HID port, following a virtual device behind the real hidraw driver:
// it finds and identifies the device, keeps it alive, and holds a silent one as unknown.
#include "CoreSession.h"
#include "WireReports.h"

#include "device/Protocol.h"
#include "device/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using guest::Command;
using guest::CoreSession;
using guest::PluggedDevice;
using guest::Same;
using tarvex::MonitorEvent;
using namespace std::chrono_literals;

TEST(KernelMonitor, FindsIdentifiesAndKeepsTheDeviceAlive) {
    PluggedDevice device(guest::DeviceAt(0x0122));
    CoreSession session;
    ASSERT_TRUE(session.monitor.Start());
    const auto shown = session.events.At(session.events.WaitFor(MonitorEvent::Kind::Recognised));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->version, 0x0122);
    EXPECT_EQ(tarvex::FormatVersion(shown->version), "V1.22");
    ASSERT_TRUE(guest::Eventually([&] { return guest::KeepAlives(device) >= 3; }));
    EXPECT_EQ(session.events.Count(), 1u) << "a device held is reported once";

    // On the wire, as the device took it: the version request, the whole-image checksum
    // request, then keep-alives carrying that request's address and count.
    const std::vector<sim::uhid::Report> outputs = device.loader.Device().Outputs();
    ASSERT_GE(outputs.size(), 5u);
    EXPECT_TRUE(Same(outputs[0], Command(tarvex::CMD_READ_VERSION)));
    EXPECT_TRUE(
        Same(outputs[1], Command(tarvex::CMD_READ_CHECKSUM, {0x00, 0x20, 0x00, 0x08, 0x23})));
    for (size_t i = 2; i < outputs.size(); ++i)
        EXPECT_TRUE(
            Same(outputs[i], Command(tarvex::CMD_KEEP_ALIVE, {0x00, 0x20, 0x00, 0x08, 0x23})))
            << "report " << i;
    EXPECT_EQ(device.loader.Device().InputCount(), 2u) << "keep-alives get no answer";

    // Paced by its clock: searches a second apart until the device was found, then keep-alives
    // 200 ms apart.
    const std::vector<std::chrono::milliseconds> waits = session.clock.Waits();
    ASSERT_GE(waits.size(), 4u);
    EXPECT_EQ(waits.front(), tarvex::MONITOR_SEARCH_WAIT);
    EXPECT_EQ(waits.back(), tarvex::MONITOR_KEEPALIVE_WAIT);
    EXPECT_TRUE(std::is_sorted(waits.rbegin(), waits.rend()))
        << "no search once the device is held";
}

TEST(KernelMonitor, DeviceRemovedWhileHeldIsReportedLost) {
    PluggedDevice device(guest::DeviceAt(0x0122));
    CoreSession session;
    ASSERT_TRUE(session.monitor.Start());
    ASSERT_GE(session.events.WaitFor(MonitorEvent::Kind::Recognised), 0);
    device.loader.Unplug();
    const auto lost = session.events.At(session.events.WaitFor(MonitorEvent::Kind::Lost));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->epoch, session.monitor.Epoch());
    EXPECT_FALSE(session.link.Lock()->IsOpen()) << "the handle is given up with the device";
}

TEST(KernelMonitor, SilentDeviceShowsAsUnknownAndStaysHeld) {
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.neverAnswer = true;
    PluggedDevice device(faults);
    CoreSession session;
    ASSERT_TRUE(session.monitor.Start());
    // Both identification reads run into their bound; the event comes all the same.
    ASSERT_GE(session.events.WaitFor(MonitorEvent::Kind::Unknown), 0);
    EXPECT_TRUE(guest::Eventually([&] { return guest::KeepAlives(device) >= 1; }))
        << "a device that takes reports stays held";
    EXPECT_EQ(device.loader.Device().InputCount(), 0u);
    EXPECT_EQ(session.events.Count(), 1u);
}

} // namespace
