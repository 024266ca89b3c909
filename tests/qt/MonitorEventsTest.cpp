// SPDX-License-Identifier: MIT
// The monitor's events in the window: a device found and recognised, found and not recognised,
// present without access, and lost, whether they come from the monitor over the bus or are handed to the window
// directly; events formed before an update are dropped.
#include "qttest/WindowOnBus.h"

#include "monitor/MonitorEvent.h"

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
    Bar()->setValue(20); // as an earlier update left it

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
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName") == tarvex::NO_ACCESS_TEXT; }));
    EXPECT_EQ(Text("deviceVersion"), "");
    EXPECT_FALSE(UpdateButton()->isEnabled());
    EXPECT_EQ(Text("fileVersion"), "V1.23");

    bus.SetOpenResult(device, hid::Result::Ok);
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(Text("deviceName"), tarvex::DEVICE_NAME_TEXT);

    bus.Unplug(device);
    bus.SetOpenResult(device, hid::Result::NoAccess);
    bus.Replug(device);
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName") == tarvex::NO_ACCESS_TEXT; }));
    EXPECT_EQ(Text("deviceVersion"), "");
    bus.Unplug(device);
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName").empty(); }));
}

// Each event changes only what it is about, in the order the events come.
TEST_F(FrozenWindowOnBus, EachEventSetsItsOwnFields) {
    Open();
    struct Step {
        tarvex::MonitorEvent event;
        Fields shown;
        int bar;
    };
    const Step steps[] = {
        {{Kind::Recognised, 0x0122, 0}, {"Brenlo Tarvex for Quindle", "V1.22", true}, 7},
        {{Kind::Unknown, 0x0999, 0}, {"Unknow device !", "V1.22", true}, 7},
        {{Kind::Lost, 0, 0}, {"", "", false}, 0},
        {{Kind::NoAccess, 0, 0}, {tarvex::NO_ACCESS_TEXT, "", false}, 0},
        {{Kind::Unknown, 0x0999, 0}, {"Unknow device !", "", false}, 0},
        {{Kind::Recognised, 0x0124, 0}, {"Brenlo Tarvex for Quindle", "V1.24", true}, 0},
    };
    Bar()->setValue(7);
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.event.kind));
        Window().ShowMonitorEvent(step.event);
        EXPECT_EQ(Text("deviceName"), step.shown.name);
        EXPECT_EQ(Text("deviceVersion"), step.shown.version);
        EXPECT_EQ(UpdateButton()->isEnabled(), step.shown.updateEnabled);
        EXPECT_EQ(Bar()->value(), step.bar);
    }
}

// An event formed before an update began says what may no longer hold: once the update has
// run, only events of the monitor's new run are shown.
TEST_F(FrozenWindowOnBus, EventsFormedBeforeAnUpdateAreDropped) {
    bus.PlugDevice(UpdatableDevice());
    Open();
    ShowRecognised(0x0122);
    ModalWatch watch;
    ClickUpdateAndWait();
    ASSERT_EQ(watch.Boxes().size(), 1u);
    const std::string versionAfter = Text("deviceVersion");

    struct Case {
        tarvex::MonitorEvent event;
        bool shown;
    };
    const Case cases[] = {
        {{Kind::Lost, 0, 0}, false},
        {{Kind::Recognised, 0x0777, 0}, false},
        {{Kind::Recognised, 0x0777, 1}, true},
        {{Kind::Lost, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.epoch);
        const bool enabledBefore = UpdateButton()->isEnabled();
        const std::string versionBefore = Text("deviceVersion");
        Window().ShowMonitorEvent(c.event);
        const bool changed =
            UpdateButton()->isEnabled() != enabledBefore || Text("deviceVersion") != versionBefore;
        EXPECT_EQ(changed, c.shown);
    }
    EXPECT_EQ(versionAfter, "V1.22");
}

} // namespace
