// SPDX-License-Identifier: MIT
// The monitor over the simulated port: the events it reports as a device comes and goes, what
// goes over the wire, its pacing, and what it says of a device it may not open.
#include "MonitorFixture.h"

#include "device/Version.h"
#include "testsupport/CaseNames.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace monitortest;

TEST_F(MonitorTest, NoDeviceReportsNothingAndOpensNothing) {
    const auto other = bus.Plug(sim::InterfaceSpec{0x046D, 0xC52B});
    Start();
    ASSERT_TRUE(WaitUntil([&] { return bus.Listings() >= 3; }));
    EXPECT_EQ(rig.events.Count(), 0u);
    EXPECT_EQ(bus.OpenAttempts(other), 0u);
    EXPECT_EQ(bus.OpenHandles(), 0u);
    // Searching: every wait is the second between two searches.
    for (milliseconds wait : rig.clock.Waits())
        EXPECT_EQ(wait, tarvex::MONITOR_SEARCH_WAIT);
}

TEST_F(MonitorTest, RecognisedDeviceIsReportedAndKeptAlive) {
    bus.PlugDevice(DeviceFaults(0x0123, 0x96));
    Start();
    const int at = rig.events.WaitFor(Kind::Recognised);
    ASSERT_EQ(at, 0);
    EXPECT_EQ(EventAt(at).version, 0x0123);
    EXPECT_EQ(tarvex::FormatVersion(EventAt(at).version), "V1.23");
    EXPECT_EQ(EventAt(at).epoch, rig.monitor.Epoch());

    ASSERT_TRUE(WaitUntil([&] { return KeepAlives() >= 3; }));
    rig.monitor.Stop();
    const auto traffic = bus.Traffic();
    // The identification: a version request and a whole-image checksum request, each answered.
    ASSERT_GE(traffic.size(), 4u);
    EXPECT_TRUE(IsVersionRequest(traffic[0]));
    EXPECT_TRUE(IsRead(traffic[1]) && traffic[1].ok);
    EXPECT_EQ(Span(traffic[2], 1, 9),
              (Bytes{0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0x20, 0x00, 0x08, 0x23}));
    EXPECT_TRUE(IsRead(traffic[3]));
    // Keep-alives carry on the identification's address and count in bytes 5-9, and nothing
    // is read after them.
    for (const auto& keepAlive : Only(traffic, IsKeepAlive))
        EXPECT_EQ(Span(keepAlive, 1, 9),
                  (Bytes{0xA5, 0xE2, 0x5A, 0x1D, 0x00, 0x20, 0x00, 0x08, 0x23}));
    EXPECT_EQ(Only(traffic, IsRead).size(), 2u);
    EXPECT_EQ(traffic.size(), 4u + KeepAlives());
    EXPECT_EQ(rig.events.Count(), 1u);
}

// The pacing, as the clock was asked: a second before each search, 200 ms before each
// keep-alive while a device is held, a second again once it has gone.
TEST_F(MonitorTest, WaitsBeforeSearchesAndKeepAlives) {
    const auto device = bus.PlugDevice();
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(WaitUntil([&] { return KeepAlives() >= 3; }));
    bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost), 1);
    ASSERT_TRUE(WaitUntil([&] { return bus.Listings() >= 3; }));
    rig.monitor.Stop();

    const auto waits = rig.clock.Waits();
    // Found at the first search: one search wait, then keep-alive waits until the keep-alive
    // that failed, then search waits.
    ASSERT_GE(waits.size(), 6u);
    EXPECT_EQ(waits[0], tarvex::MONITOR_SEARCH_WAIT);
    std::size_t i = 1;
    while (i < waits.size() && waits[i] == tarvex::MONITOR_KEEPALIVE_WAIT)
        ++i;
    EXPECT_GE(i - 1, 4u); // three keep-alives taken, one refused
    EXPECT_EQ(i - 1, KeepAlives() + 1);
    ASSERT_LT(i, waits.size());
    for (; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], tarvex::MONITOR_SEARCH_WAIT) << "wait " << i;
}

struct ModeCase {
    std::uint8_t modeByte;
    Kind kind;
};

class MonitorModeTest : public MonitorTest, public ::testing::WithParamInterface<ModeCase> {};

// Only the low four bits of the mode byte count.
TEST_P(MonitorModeTest, KindOfTheEventFollowsTheModeByte) {
    bus.PlugDevice(DeviceFaults(0x0122, GetParam().modeByte));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.events.Count() >= 1; }));
    EXPECT_EQ(EventAt(0).kind, GetParam().kind);
    if (GetParam().kind == Kind::Recognised) {
        EXPECT_EQ(EventAt(0).version, 0x0122);
    }
    // Held either way: keep-alives follow, no second identification.
    ASSERT_TRUE(WaitUntil([&] { return KeepAlives() >= 2; }));
    EXPECT_EQ(Only(bus.Traffic(), IsVersionRequest).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    ModeBytes, MonitorModeTest,
    ::testing::Values(ModeCase{0x06, Kind::Recognised}, ModeCase{0x16, Kind::Recognised},
                      ModeCase{0xF6, Kind::Recognised}, ModeCase{0x96, Kind::Recognised},
                      ModeCase{0x00, Kind::Unknown}, ModeCase{0x07, Kind::Unknown},
                      ModeCase{0x60, Kind::Unknown}),
    testsupport::ModeByteCaseName());

TEST_F(MonitorTest, VersionsAsReported) {
    for (std::uint16_t version : {0x0123, 0x1A05, 0x0007, 0x0200}) {
        SCOPED_TRACE(version);
        const std::size_t from = rig.events.Count();
        const auto device = bus.PlugDevice(DeviceFaults(version));
        if (!rig.monitor.IsRunning()) Start();
        const int at = rig.events.WaitFor(Kind::Recognised, from);
        ASSERT_GE(at, 0);
        EXPECT_EQ(EventAt(at).version, version);
        bus.Unplug(device);
        ASSERT_GE(rig.events.WaitFor(Kind::Lost, at + 1), 0);
    }
}

// A device whose identification fails stays held and is reported as unknown; one whose
// checksum answer is lost is still recognised.
struct IdentificationFailure {
    const char* name;
    unsigned failWriteAt;
    unsigned failReadAt;
    bool checksumRequestSent;
    Kind kind;
};

// Test names and failure messages show the case by its name.
void PrintTo(const IdentificationFailure& c, std::ostream* os) {
    *os << c.name;
}

class MonitorIdentificationTest : public MonitorTest,
                                  public ::testing::WithParamInterface<IdentificationFailure> {};

TEST_P(MonitorIdentificationTest, OutcomeOfAFailedExchange) {
    const IdentificationFailure& c = GetParam();
    sim::Faults faults = DeviceFaults(0x0123, 0x96);
    faults.failWriteAt = c.failWriteAt;
    faults.failReadAt = c.failReadAt;
    bus.PlugDevice(faults);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.events.Count() >= 1; }));
    EXPECT_EQ(EventAt(0).kind, c.kind);
    // Held, not identified again: keep-alives follow and no second version request.
    ASSERT_TRUE(WaitUntil([&] { return KeepAlives() >= 3; }));
    rig.monitor.Stop();

    const auto traffic = bus.Traffic();
    EXPECT_EQ(Only(traffic, IsVersionRequest).size(), 1u);
    EXPECT_EQ(Only(traffic, IsChecksumRequest).empty(), !c.checksumRequestSent);
    EXPECT_EQ(rig.events.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MonitorIdentificationTest,
    ::testing::Values(IdentificationFailure{"VersionWrite", 1, 0, false, Kind::Unknown},
                      IdentificationFailure{"VersionRead", 0, 1, true, Kind::Unknown},
                      IdentificationFailure{"ChecksumWrite", 2, 0, true, Kind::Unknown},
                      IdentificationFailure{"ChecksumRead", 0, 2, true, Kind::Recognised}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorTest, UnplugIsReportedWithTheHandleClosedAndTheDeviceIsFoundAgain) {
    const auto device = bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    EXPECT_EQ(rig.events.Entries()[0].openHandles, 1u);

    bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost), 1);
    // The handle was closed before the loss was reported.
    EXPECT_EQ(rig.events.Entries()[1].openHandles, 0u);
    EXPECT_EQ(bus.Closes(device), 1u);

    bus.SetFaults(device, DeviceFaults(0x0105));
    bus.Replug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised, 2), 2);
    EXPECT_EQ(EventAt(2).version, 0x0105);
    EXPECT_EQ(bus.Opens(device), 2u);
    EXPECT_EQ(bus.OpenHandles(), 1u);
    rig.monitor.Stop();
    // The monitor stopped; the link still holds the device for whoever comes next.
    EXPECT_TRUE(rig.link.Lock()->IsOpen());
}

// A device whose node this user may not open gets one NoAccess, not one a second; a node held
// elsewhere gets one Busy; any other refusal reads as no device and gets nothing.
struct RefusedOpen {
    const char* name;
    hid::Result openResult;
    std::optional<Kind> reported;
};

void PrintTo(const RefusedOpen& c, std::ostream* os) {
    *os << c.name;
}

class MonitorRefusedOpenTest : public MonitorTest,
                               public ::testing::WithParamInterface<RefusedOpen> {};

TEST_P(MonitorRefusedOpenTest, ReportedOnceWhenTheRightsAreMissing) {
    sim::InterfaceSpec kind = sim::DeviceSpec();
    kind.openResult = GetParam().openResult;
    const auto device = bus.PlugDevice(DeviceFaults(0x0122, 0x96), kind);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return bus.OpenAttempts(device) >= 4; }));
    rig.monitor.Stop();
    const auto entries = rig.events.Entries();
    ASSERT_EQ(entries.size(), GetParam().reported ? 1u : 0u);
    if (!entries.empty()) {
        EXPECT_EQ(entries[0].event.kind, *GetParam().reported);
        EXPECT_EQ(entries[0].event.epoch, rig.monitor.Epoch());
    }
    EXPECT_EQ(bus.OpenHandles(), 0u);
    EXPECT_TRUE(bus.Traffic().empty());
}

INSTANTIATE_TEST_SUITE_P(
    OpenResults, MonitorRefusedOpenTest,
    ::testing::Values(RefusedOpen{"NoAccess", hid::Result::NoAccess, Kind::NoAccess},
                      RefusedOpen{"Busy", hid::Result::Busy, Kind::Busy},
                      RefusedOpen{"Failed", hid::Result::Failed, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The hint gives way to the identification once the device opens, and to a Lost when the
// device goes without ever having opened.
TEST_F(MonitorTest, NoAccessIsClearedByTheIdentificationOrByALost) {
    const auto device = bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    bus.SetOpenResult(device, hid::Result::NoAccess);
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::NoAccess), 0);
    bus.SetOpenResult(device, hid::Result::Ok);
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised, 1), 1);

    bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost, 2), 2);
    bus.SetOpenResult(device, hid::Result::NoAccess);
    bus.Replug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::NoAccess, 3), 3);
    bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost, 4), 4);
    // Nothing more while nothing is there.
    const unsigned listings = bus.Listings();
    ASSERT_TRUE(WaitUntil([&] { return bus.Listings() >= listings + 3; }));
    rig.monitor.Stop();
    EXPECT_EQ(rig.events.Count(), 5u);
}

} // namespace
