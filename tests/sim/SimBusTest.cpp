// SPDX-License-Identifier: MIT
// The simulated bus through the port's calls, as the walk and the link make them: listing,
// opening, report transfers, and plugging from another thread. Its faults are in
// SimBusFaultsTest.cpp.
#include "SimBusFixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace simbustest;

TEST_F(SimBusTest, ListsPluggedInterfacesWithTheIdsInPlugOrder) {
    EXPECT_TRUE(ListPaths(0x1234, 0x0001).empty());
    const auto a = bus.Plug(Other(0x1234, 0x0001));
    const auto d = bus.PlugDevice();
    const auto b = bus.Plug(Other(0x1234, 0x0001));
    bus.Plug(Other(0x1234, 0x0002));
    bus.Plug(Other(0x4321, 0x0001));
    EXPECT_EQ(ListPaths(0x1234, 0x0001), (std::vector<std::string>{bus.PathOf(a), bus.PathOf(b)}));
    EXPECT_EQ(ListPaths(0x0483, 0xDF66), (std::vector<std::string>{bus.PathOf(d)}));

    const auto listed = port.List(0x0483, 0xDF66);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].vendorId, 0x0483);
    EXPECT_EQ(listed[0].productId, 0xDF66);

    // Unplugged, it leaves the listing; plugged back, it takes its old place.
    bus.Unplug(a);
    EXPECT_FALSE(bus.IsPlugged(a));
    EXPECT_EQ(ListPaths(0x1234, 0x0001), (std::vector<std::string>{bus.PathOf(b)}));
    bus.Replug(a);
    EXPECT_EQ(ListPaths(0x1234, 0x0001), (std::vector<std::string>{bus.PathOf(a), bus.PathOf(b)}));
    EXPECT_EQ(bus.Listings(), 6u);
    EXPECT_EQ(bus.Interfaces().size(), 5u);
}

// Each port is one program: what one holds, another finds busy and reaches nothing of, until the
// holder's last handle closes or the device goes away; the holder itself opens it again freely.
TEST_F(SimBusTest, ADeviceOneProgramHoldsIsBusyToAnother) {
    const auto d = bus.PlugDevice();
    const auto e = bus.PlugDevice();
    sim::SimPort other{bus};
    auto first = OpenDevice(d);
    auto second = OpenDevice(d); // the holder's own walk opens it again
    ASSERT_TRUE(first && second);

    hid::Opened refused = other.Open(bus.PathOf(d));
    EXPECT_EQ(refused.result, hid::Result::Busy);
    EXPECT_EQ(refused.handle, nullptr);
    EXPECT_EQ(bus.OpenAttempts(d), 3u);
    EXPECT_EQ(bus.Opens(d), 2u);
    // Another device is not held by it.
    EXPECT_EQ(other.Open(bus.PathOf(e)).result, hid::Result::Ok);

    // The holder is not disturbed: its exchange goes on, and the other reached nothing.
    Report answer{};
    EXPECT_EQ(first->Write(Command(0xE1)), hid::Result::Ok);
    EXPECT_EQ(first->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(bus.Traffic().size(), 2u);

    first.reset();
    EXPECT_EQ(other.Open(bus.PathOf(d)).result, hid::Result::Busy); // one handle still holds it
    second.reset();
    auto taken = other.Open(bus.PathOf(d));
    EXPECT_EQ(taken.result, hid::Result::Ok);
    EXPECT_EQ(port.Open(bus.PathOf(d)).result, hid::Result::Busy); // now the other holds it

    // A device that goes away takes the hold with it: the dead handle holds nothing.
    bus.Unplug(d);
    bus.Replug(d);
    EXPECT_EQ(port.Open(bus.PathOf(d)).result, hid::Result::Ok);
}

TEST_F(SimBusTest, OpenResultsAndTheCountsOfOpensAndCloses) {
    const auto other = bus.Plug(Other(0x0483, 0x1111));
    sim::InterfaceSpec held = sim::DeviceSpec();
    held.openResult = hid::Result::Busy;
    const auto busy = bus.PlugDevice({}, held);
    const auto denied = bus.Plug(Other(0x0483, 0xDF66, hid::Result::NoAccess));
    const auto gone = bus.PlugDevice();
    bus.Unplug(gone);

    struct Case {
        std::string path;
        hid::Result result;
    };
    const Case cases[] = {
        {bus.PathOf(other), hid::Result::Ok},        {bus.PathOf(busy), hid::Result::Busy},
        {bus.PathOf(denied), hid::Result::NoAccess}, {bus.PathOf(gone), hid::Result::Gone},
        {"sim:hid/none", hid::Result::Gone},
    };
    std::vector<std::unique_ptr<hid::Interface>> open;
    for (const Case& c : cases) {
        hid::Opened opened = port.Open(c.path);
        EXPECT_EQ(opened.result, c.result) << c.path;
        EXPECT_EQ(opened.handle != nullptr, c.result == hid::Result::Ok) << c.path;
        if (opened.handle) open.push_back(std::move(opened.handle));
    }
    EXPECT_EQ(bus.OpenHandles(), 1u);
    EXPECT_EQ(bus.OpenAttempts(busy), 1u);
    EXPECT_EQ(bus.Opens(busy), 0u);
    EXPECT_EQ(bus.OpenAttempts(gone), 1u);
    EXPECT_EQ(bus.Opens(gone), 0u);

    // The refusal can change while the interface stays plugged.
    bus.SetOpenResult(denied, hid::Result::Ok);
    open.push_back(OpenDevice(denied));
    EXPECT_EQ(bus.OpenHandles(), 2u);

    open.clear(); // each interface closes its handle as it goes
    EXPECT_EQ(bus.Closes(other), 1u);
    EXPECT_EQ(bus.Closes(denied), 1u);
    EXPECT_EQ(bus.Closes(busy), 0u);
    EXPECT_EQ(bus.OpenHandles(), 0u);
    // A second close of the same handle is not counted.
    bus.Close(1);
    EXPECT_EQ(bus.Closes(other), 1u);
}

TEST_F(SimBusTest, ExchangeIsLoggedWithItsBytes) {
    sim::Faults faults;
    faults.version = 0x0123;
    faults.modeByte = 0x96;
    const auto d = bus.PlugDevice(faults);
    auto h = OpenDevice(d);
    const Report request = Command(0xE1);
    ASSERT_EQ(h->Write(request), hid::Result::Ok);
    Report answer{};
    answer.fill(0xEE);
    ASSERT_EQ(h->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[0], 0x00);
    EXPECT_EQ(answer[5], 0x01);
    EXPECT_EQ(answer[6], 0x23);
    EXPECT_EQ(answer[7], 0x96);

    // A keep-alive gets no answer: the read waits out its (scaled) bound and fails.
    ASSERT_EQ(h->Write(Command(0xE2)), hid::Result::Ok);
    Report none{};
    EXPECT_EQ(h->Read(none, kBound), hid::Result::TimedOut);

    const auto log = bus.Traffic();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].direction, sim::Direction::Write);
    EXPECT_EQ(log[0].bytes, request);
    EXPECT_TRUE(log[0].ok);
    EXPECT_EQ(log[1].direction, sim::Direction::Read);
    EXPECT_EQ(log[1].bytes, answer);
    EXPECT_TRUE(log[1].ok);
    EXPECT_EQ(log[2].bytes, Command(0xE2));
    EXPECT_EQ(log[3].direction, sim::Direction::Read);
    EXPECT_FALSE(log[3].ok);
    EXPECT_EQ(log[3].bytes, Report{});
    for (const auto& t : log) {
        EXPECT_EQ(t.iface, d);
        EXPECT_EQ(t.handle, log[0].handle);
    }
    bus.ClearTraffic();
    EXPECT_TRUE(bus.Traffic().empty());
}

TEST_F(SimBusTest, EveryOpenHandleGetsItsOwnCopyOfAnAnswer) {
    const auto d = bus.PlugDevice();
    auto first = OpenDevice(d);
    auto second = OpenDevice(d);
    ASSERT_EQ(first->Write(Command(0xE1)), hid::Result::Ok);
    Report a{}, b{};
    EXPECT_EQ(first->Read(a, kBound), hid::Result::Ok);
    EXPECT_EQ(second->Read(b, kBound), hid::Result::Ok);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first->Read(a, std::chrono::milliseconds(0)), hid::Result::TimedOut);
}

TEST_F(SimBusTest, AHandleKeepsTheLatestSixtyFourAnswers) {
    sim::Faults faults;
    const auto d = bus.PlugDevice(faults);
    auto writer = OpenDevice(d);
    auto reader = OpenDevice(d);
    // 65 version requests, then a different version for the last one: the first is dropped.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(writer->Write(Command(0xE1)), hid::Result::Ok);
    faults.version = 0x0777;
    bus.SetFaults(d, faults);
    ASSERT_EQ(writer->Write(Command(0xE1)), hid::Result::Ok);
    Report answer{};
    unsigned read = 0;
    while (reader->Read(answer, std::chrono::milliseconds(0)) == hid::Result::Ok)
        ++read;
    EXPECT_EQ(read, 64u);
    EXPECT_EQ(answer[5], 0x07);
    EXPECT_EQ(answer[6], 0x77);
}

TEST_F(SimBusTest, UnpluggedDeviceStaysGoneForOldHandles) {
    const auto d = bus.PlugDevice();
    auto old = OpenDevice(d);
    bus.Unplug(d);
    EXPECT_EQ(old->Write(Command(0xE2)), hid::Result::Gone);
    EXPECT_EQ(port.Open(bus.PathOf(d)).result, hid::Result::Gone);
    bus.Replug(d);
    EXPECT_EQ(old->Write(Command(0xE2)), hid::Result::Gone);
    Report answer{};
    EXPECT_EQ(old->Read(answer, kBound), hid::Result::Gone);
    auto fresh = OpenDevice(d);
    EXPECT_EQ(fresh->Write(Command(0xE2)), hid::Result::Ok);
    // The old handle is still open until its owner closes it.
    EXPECT_EQ(bus.OpenHandles(), 2u);
}

TEST_F(SimBusTest, ReplugForgetsAHalfCollectedErase) {
    const auto d = bus.PlugDevice();
    auto h = OpenDevice(d);
    Report erase = Command(0xE3);
    erase[5] = 0x00;
    erase[6] = 0x20;
    erase[7] = 0x00;
    erase[8] = 0x08;
    ASSERT_EQ(h->Write(erase), hid::Result::Ok);
    Report data{};
    data.fill(0x42);
    ASSERT_EQ(h->Write(data), hid::Result::Ok);
    bus.Unplug(d);
    bus.Replug(d);
    // The data phase did not survive: a version request is a command again, not data.
    auto fresh = OpenDevice(d);
    ASSERT_EQ(fresh->Write(Command(0xE1)), hid::Result::Ok);
    Report answer{};
    EXPECT_EQ(fresh->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE1);
}

TEST_F(SimBusTest, UnplugFromAnotherThreadEndsAWaitingRead) {
    bus.SetTimeScale(1.0);
    sim::Faults mute;
    mute.neverAnswer = true;
    const auto d = bus.PlugDevice(mute);
    auto h = OpenDevice(d);
    ASSERT_EQ(h->Write(Command(0xE1)), hid::Result::Ok);
    std::thread unplugger([&] { bus.Unplug(d); });
    Report answer{};
    // Bounded by an hour; the unplug ends it at once, before or during the wait.
    EXPECT_EQ(h->Read(answer, std::chrono::milliseconds(3'600'000)), hid::Result::Gone);
    unplugger.join();
}

TEST_F(SimBusTest, PlugAndUnplugWhileAnotherThreadWalks) {
    const auto d = bus.PlugDevice();
    std::atomic<bool> done{false};
    std::thread plugger([&] {
        for (int i = 0; i < 200; ++i) {
            const auto id = bus.Plug(Other(0x0483, 0xDF66));
            if (i % 2 == 0) bus.Unplug(id);
            (i % 3 == 0) ? bus.Unplug(d) : bus.Replug(d);
        }
        done = true;
    });
    unsigned walks = 0;
    while (!done || walks == 0) {
        for (const auto& info : port.List(0x0483, 0xDF66)) {
            hid::Opened opened = port.Open(info.path);
            if (opened.result == hid::Result::Ok) opened.handle->Write(Command(0xE2));
        }
        ++walks;
    }
    plugger.join();
    EXPECT_EQ(bus.OpenHandles(), 0u);
    EXPECT_EQ(port.List(0x0483, 0xDF66).size(), 1u + 100u);
}

TEST_F(SimBusTest, ResetEmptiesTheBus) {
    const auto d = bus.PlugDevice();
    auto h = OpenDevice(d);
    ASSERT_EQ(h->Write(Command(0xE2)), hid::Result::Ok);
    bus.Reset();
    EXPECT_TRUE(bus.Interfaces().empty());
    EXPECT_TRUE(bus.Traffic().empty());
    EXPECT_EQ(bus.OpenHandles(), 0u);
    EXPECT_EQ(bus.Listings(), 0u);
    EXPECT_EQ(h->Write(Command(0xE2)), hid::Result::Gone);
}

} // namespace
