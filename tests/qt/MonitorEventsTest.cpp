// SPDX-License-Identifier: MIT
// The monitor's events in the window: a device found and recognised, found and not recognised,
// present without access, and lost, as the monitor finds them over the bus; and the window
// draws the session's view as it is.
#include "qttest/WindowOnBus.h"

#include "monitor/MonitorEvent.h"
#include "testsupport/DrawnEvents.h"
#include "update/UpdateSteps.h"

using namespace qttest;
using Kind = tarvex::MonitorEvent::Kind;

namespace {

struct Fields {
    std::string name;
    std::string version;
    bool updateEnabled;
};

struct FoundCase {
    const char* what;
    std::uint16_t version;
    std::uint8_t modeByte;
    Fields shown;
};

class DeviceFound : public WindowOnBus, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(DeviceFound, ShowsWhatTheMonitorMadeOfIt) {
    bus.PlugDevice(UpdatableDevice(GetParam().version, GetParam().modeByte));
    Open();
    ASSERT_TRUE(PumpUntil([this] { return !Text("deviceName").empty(); }));
    EXPECT_EQ(Text("deviceName"), GetParam().shown.name);
    EXPECT_EQ(Text("deviceVersion"), GetParam().shown.version);
    EXPECT_EQ(UpdateButton()->isEnabled(), GetParam().shown.updateEnabled);
    EXPECT_EQ(Text("fileVersion"), "V1.23");
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, DeviceFound,
    ::testing::Values(
        FoundCase{"Recognised", 0x0122, 0x96, {"Brenlo Tarvex for Quindle", "V1.22", true}},
        FoundCase{"RecognisedByTheLowNibble",
                  0x1A05,
                  0x86,
                  {"Brenlo Tarvex for Quindle", "V1A.05", true}},
        FoundCase{"Unknown", 0x0122, 0x90, {"Unknow device !", "", false}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WindowOnBus, UnplugClearsTheFieldsAndTheBarAndAReplugShowsTheDeviceAgain) {
    const sim::InterfaceId device = bus.PlugDevice(UpdatableDevice());
    Open();
    ASSERT_TRUE(WaitForRecognised());
    Window().Deliver(tarvex::UpdateProgress{20, 36}); // as an earlier update left it
    ASSERT_EQ(Bar()->value(), 20);

    bus.Unplug(device);
    ASSERT_TRUE(PumpUntil([this] { return !UpdateButton()->isEnabled(); }));
    EXPECT_EQ(Text("deviceName"), "");
    EXPECT_EQ(Text("deviceVersion"), "");
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(Text("fileVersion"), "V1.23");

    bus.Replug(device);
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(Text("deviceVersion"), "V1.22");
}

// A device this user may not open: the hint stands in the name field and nothing else changes,
// until the device opens (the rule installed) or goes.
TEST_F(WindowOnBus, DeviceWithoutAccessShowsTheHintUntilItOpensOrGoes) {
    sim::InterfaceSpec kind = sim::DeviceSpec();
    kind.openResult = hid::Result::NoAccess;
    const sim::InterfaceId device = bus.PlugDevice(UpdatableDevice(), kind);
    Open();
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName") == port.NoAccessHint().field; }));
    EXPECT_EQ(Text("deviceVersion"), "");
    EXPECT_FALSE(UpdateButton()->isEnabled());
    EXPECT_EQ(Text("fileVersion"), "V1.23");

    bus.SetOpenResult(device, hid::Result::Ok);
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(Text("deviceName"), tarvex::DEVICE_NAME_TEXT);

    bus.Unplug(device);
    bus.SetOpenResult(device, hid::Result::NoAccess);
    bus.Replug(device);
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName") == port.NoAccessHint().field; }));
    EXPECT_EQ(Text("deviceVersion"), "");
    bus.Unplug(device);
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName").empty(); }));
}

// The window draws the session's view as it is, whatever the events were: the same fields,
// the same button, the same bar.
TEST_F(FrozenWindowOnBus, DrawsTheSessionsView) {
    Open();
    for (const tarvex::SessionEvent& event : testsupport::EventsTouchingEveryControl()) {
        SCOPED_TRACE(event.index());
        Window().Deliver(event);
        const tarvex::WindowView& view = Window().View();
        EXPECT_EQ(Text("deviceName"), view.deviceName);
        EXPECT_EQ(Text("deviceVersion"), view.deviceVersion);
        EXPECT_EQ(Text("fileVersion"), view.fileVersion);
        EXPECT_EQ(UpdateButton()->isEnabled(), view.updateEnabled);
        EXPECT_EQ(Bar()->maximum(), static_cast<int>(view.progressRange));
        EXPECT_EQ(Bar()->value(), static_cast<int>(view.progressPosition));
    }
    // The last event was a loss: what the window shows of it.
    EXPECT_EQ(Text("deviceName"), "");
    EXPECT_FALSE(UpdateButton()->isEnabled());
    EXPECT_EQ(Bar()->value(), 0);
}

} // namespace
