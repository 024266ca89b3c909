// SPDX-License-Identifier: MIT
// How the monitor stays off the device while an update runs: a pause holds off its keep-alives
// and its search, waits out an exchange under way, and makes older events stale.
#include "MonitorFixture.h"

namespace {

using namespace monitortest;

TEST_F(MonitorTest, PauseHoldsOffTheKeepAlives) {
    const auto device = bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);

    auto pause = rig.monitor.PauseForUpdate();
    const std::size_t before = bus.Traffic().size();
    bus.Unplug(device);
    ASSERT_TRUE(WaitForPasses(10));
    EXPECT_EQ(bus.Traffic().size(), before);
    EXPECT_EQ(rig.events.Count(), 1u);

    // The loss shows at the first keep-alive once the pause is released.
    pause.Release();
    EXPECT_EQ(rig.events.WaitFor(Kind::Lost), 1);
}

TEST_F(MonitorTest, PauseAlsoHoldsOffTheSearch) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return bus.Listings() >= 1; }));
    {
        auto pause = rig.monitor.PauseForUpdate();
        const unsigned listings = bus.Listings();
        bus.PlugDevice(DeviceFaults(0x0122, 0x96));
        ASSERT_TRUE(WaitForPasses(10));
        EXPECT_EQ(bus.Listings(), listings);
        EXPECT_EQ(rig.events.Count(), 0u);
        EXPECT_EQ(bus.OpenHandles(), 0u);
    }
    EXPECT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
}

// Pauses nest: the monitor goes back to the device when the last one is released.
TEST_F(MonitorTest, PausesNest) {
    bus.PlugDevice();
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    auto first = rig.monitor.PauseForUpdate();
    tarvex::Monitor::Pause second = rig.monitor.PauseForUpdate();
    const std::size_t before = bus.Traffic().size();
    first.Release();
    ASSERT_TRUE(WaitForPasses(5));
    EXPECT_EQ(bus.Traffic().size(), before);
    tarvex::Monitor::Pause moved = std::move(second);
    second.Release(); // moved from: releases nothing
    ASSERT_TRUE(WaitForPasses(5));
    EXPECT_EQ(bus.Traffic().size(), before);
    moved.Release();
    EXPECT_TRUE(WaitUntil([&] { return KeepAlives() >= 1; }));
}

// Taking a pause waits out an exchange of the monitor's under way; nothing follows it, and what
// that exchange reports is already stale: it began before the update.
TEST_F(MonitorTest, PauseWaitsOutTheIdentificationUnderWay) {
    sim::Faults silent = DeviceFaults();
    silent.neverAnswer = true;
    bus.PlugDevice(silent);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !Only(bus.Traffic(), IsVersionRequest).empty(); }));
    auto pause = rig.monitor.PauseForUpdate();
    // The whole identification is on the wire, its last read included: the version request
    // and its read, a wait for that answer in case it comes late, then the checksum request
    // and its read.
    const auto traffic = bus.Traffic();
    ASSERT_EQ(traffic.size(), 5u);
    EXPECT_TRUE(IsRead(traffic[2]));
    EXPECT_TRUE(IsChecksumRequest(traffic[3]));
    EXPECT_TRUE(IsRead(traffic[4]));
    ASSERT_TRUE(WaitForPasses(5));
    EXPECT_EQ(bus.Traffic().size(), traffic.size());
    ASSERT_EQ(rig.events.WaitFor(Kind::Unknown), 0);
    EXPECT_NE(EventAt(0).epoch, rig.monitor.Epoch());
}

// An event formed before a pause began is no longer current; one formed after it is.
TEST_F(MonitorTest, EventsFormedBeforeAPauseAreNotCurrent) {
    const auto device = bus.PlugDevice();
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    const MonitorEvent before = EventAt(0);
    EXPECT_EQ(before.epoch, rig.monitor.Epoch());
    rig.monitor.PauseForUpdate().Release();
    EXPECT_NE(before.epoch, rig.monitor.Epoch());

    bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost), 1);
    EXPECT_EQ(EventAt(1).epoch, rig.monitor.Epoch());
    EXPECT_NE(EventAt(1).epoch, before.epoch);
}

} // namespace
