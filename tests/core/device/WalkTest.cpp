// SPDX-License-Identifier: MIT
// The walk for the device over the simulated port: which interface it takes, which it opens
// and closes on the way, and that it leaves no handle open but the one it found.
#include "device/BootLoaderLink.h"

#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::InterfaceId;
using sim::InterfaceSpec;
using tarvex::BootLoaderLink;
using tarvex::WalkResult;

// Each parameterised case plugs its slots into a fresh bus in order, lets a link walk them once,
// and compares the bus's own counters with what the case expects. The handle tests below instead
// keep one link through several walks or opens, with the bus changed in between, to see what
// becomes of the handle already held. What the link reports is checked against the bus, so a
// leaked or extra handle shows even when the walk's result is right.
InterfaceSpec Other(std::uint16_t vendor, std::uint16_t product) {
    return {vendor, product, hid::Result::Ok};
}

// The spec is taken by value, so the caller's copy keeps its own open result. The default is the
// device's spec, which makes the walk try to open the interface and meet the refusal.
InterfaceSpec Refusing(hid::Result why, InterfaceSpec kind = sim::DeviceSpec()) {
    kind.openResult = why;
    return kind;
}

// Whether the walk tries a slot depends on its spec, not on the boot loader behind it: a refusing
// slot with device false still gets one attempt.
struct Slot {
    InterfaceSpec kind;
    bool device; // carries the boot loader
    // Open attempts the walk makes on it; it closes none of them.
    unsigned attempts;
};

// The fields must agree: found is 0 or more exactly when result is Found. lastRefusal is compared
// only when result is NoAccess.
struct Case {
    const char* name;
    std::vector<Slot> slots;
    WalkResult result;
    int found;               // slot whose interface the link holds, -1 for none
    hid::Result lastRefusal; // LastOpenResult() after a NoAccess walk
};

// Test names and failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class WalkTest : public ::testing::TestWithParam<Case> {
protected:
    // Declared before the port, which is built on it: members are made in this order and destroyed
    // in reverse.
    sim::SimBus bus;
    sim::SimPort port{bus};
};

TEST_P(WalkTest, Walk) {
    const Case& c = GetParam();
    // Filled in slot order, so ids[i] belongs to slots[i], and found indexes both.
    std::vector<InterfaceId> ids;
    for (const Slot& slot : c.slots)
        ids.push_back(slot.device ? bus.PlugDevice({}, slot.kind) : bus.Plug(slot.kind));

    BootLoaderLink link(port);
    EXPECT_EQ(link.FindDevice(), c.result);
    EXPECT_EQ(link.IsOpen(), c.found >= 0);
    if (c.found < 0) {
        EXPECT_EQ(bus.OpenHandles(), 0u);
        EXPECT_EQ(link.Path(), "");
    } else {
        EXPECT_EQ(bus.OpenHandles(), 1u);
        // Indexing with found is valid only in this branch, where it is not -1.
        EXPECT_EQ(link.Path(), bus.PathOf(ids[c.found]));
        EXPECT_EQ(bus.Opens(ids[c.found]), 1u);
        // The handle is live: a keep-alive goes through.
        EXPECT_EQ(link.SendCommand(tarvex::CMD_KEEP_ALIVE), hid::Result::Ok);
    }
    if (c.result == WalkResult::NoAccess) {
        EXPECT_EQ(link.LastOpenResult(), c.lastRefusal);
    }
    // Slots after the one found must show no attempt, which proves that the walk stops there. A
    // refused open yields no handle, so no slot has a close to count.
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
        EXPECT_EQ(bus.OpenAttempts(ids[i]), c.slots[i].attempts) << "slot " << i;
        EXPECT_EQ(bus.Closes(ids[i]), 0u) << "slot " << i;
    }
    // One listing serves the whole walk.
    EXPECT_EQ(bus.Listings(), 1u);

    // Comes after the loop, which expects no closes yet. It shows that the handle counted above
    // was the link's own.
    link.Close();
    EXPECT_EQ(bus.OpenHandles(), 0u);
}

const InterfaceSpec kDevice = sim::DeviceSpec();
// Fills lastRefusal in cases whose result is not NoAccess, where it is never compared.
const hid::Result kNone = hid::Result::Ok;

// In SeveralRefusalsBeforeTheDevice, slot 0 is tried and is busy, slot 1 is skipped unopened, slot
// 2 is tried and refused, and slot 3 opens, so the result is Found with found 3. Refusals count
// only when nothing opens; then the latest one is kept, except that Gone does not replace an
// earlier NoAccess. The case names become test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Discovery, WalkTest,
    ::testing::Values(
        Case{"NoInterface", {}, WalkResult::NoDevice, -1, kNone},
        Case{"DeviceBehindOthers",
             {{Other(0x1234, 1), false, 0},
              {Other(0x046D, 0xC52B), false, 0},
              {Other(0x1234, 3), false, 0},
              {kDevice, true, 1},
              {Other(0x1234, 4), false, 0}},
             WalkResult::Found,
             3,
             kNone},
        Case{"RightVendorWrongProductAndTheReverse",
             {{Other(0x0483, 0x1111), false, 0},
              {Other(0x1111, 0xDF66), false, 0},
              {Other(0x6F84, 0x830D), false, 0}},
             WalkResult::NoDevice,
             -1,
             kNone},
        Case{"LowestListingPositionWins",
             {{Other(0x1234, 1), false, 0}, {kDevice, true, 1}, {kDevice, true, 0}},
             WalkResult::Found,
             1,
             kNone},
        Case{"NoAccessIsPassedOver",
             {{Refusing(hid::Result::NoAccess), true, 1}, {kDevice, true, 1}, {kDevice, true, 0}},
             WalkResult::Found,
             1,
             kNone},
        Case{"BusyIsPassedOver",
             {{Refusing(hid::Result::Busy), true, 1}, {kDevice, true, 1}},
             WalkResult::Found,
             1,
             kNone},
        Case{"SeveralRefusalsBeforeTheDevice",
             {{Refusing(hid::Result::Busy), true, 1},
              {Other(0x1234, 1), false, 0},
              {Refusing(hid::Result::NoAccess), false, 1},
              {kDevice, true, 1}},
             WalkResult::Found,
             3,
             kNone},
        Case{"OnlyOneWithoutAccess",
             {{Refusing(hid::Result::NoAccess), true, 1}},
             WalkResult::NoAccess,
             -1,
             hid::Result::NoAccess},
        Case{"OnlyOneHeldElsewhere",
             {{Refusing(hid::Result::Busy), true, 1}},
             WalkResult::NoAccess,
             -1,
             hid::Result::Busy},
        // Unplugged between the listing and the open: not there, rather than refused.
        Case{"GoneSinceTheListingIsNoDevice",
             {{Refusing(hid::Result::Gone), true, 1}},
             WalkResult::NoDevice,
             -1,
             kNone},
        Case{"GoneDoesNotHideARealRefusal",
             {{Refusing(hid::Result::NoAccess), true, 1}, {Refusing(hid::Result::Gone), true, 1}},
             WalkResult::NoAccess,
             -1,
             hid::Result::NoAccess},
        Case{"TheLastRefusalSaysWhy",
             {{Refusing(hid::Result::NoAccess), true, 1},
              {Other(0x1234, 1), false, 0},
              {Refusing(hid::Result::Busy), true, 1}},
             WalkResult::NoAccess,
             -1,
             hid::Result::Busy}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The link is declared last and so destroyed first, while the port and bus it works through still
// exist.
class WalkHandleTest : public ::testing::Test {
protected:
    sim::SimBus bus;
    sim::SimPort port{bus};
    BootLoaderLink link{port};
};

TEST_F(WalkHandleTest, HandleHeldAtTheStartIsReplacedAndClosed) {
    const InterfaceId device = bus.PlugDevice();
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    // Empties the traffic record so that the keep-alive sent below is its only entry. The open
    // count is not reset: the 2 expected below includes the first walk's open.
    bus.ClearTraffic();

    // The update's walk starts with the monitor's handle.
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    EXPECT_EQ(bus.Opens(device), 2u);
    EXPECT_EQ(bus.Closes(device), 1u);
    EXPECT_EQ(bus.OpenHandles(), 1u);
    ASSERT_EQ(link.SendCommand(tarvex::CMD_KEEP_ALIVE), hid::Result::Ok);
    const auto traffic = bus.Traffic();
    ASSERT_EQ(traffic.size(), 1u);
    // Tells the new handle from the old one: a keep-alive sent on the first handle would show 1
    // here.
    EXPECT_EQ(traffic[0].handle, 2u); // the second handle the bus gave out

    // A walk that no longer finds it leaves the link closed, the old handle with it.
    bus.Unplug(device);
    EXPECT_EQ(link.FindDevice(), WalkResult::NoDevice);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(bus.OpenHandles(), 0u);
    // Only failure is required of a closed link; which result it gives is left open.
    EXPECT_NE(link.SendCommand(tarvex::CMD_KEEP_ALIVE), hid::Result::Ok);
    EXPECT_NE(link.ReadAnswer(), hid::Result::Ok);
}

TEST_F(WalkHandleTest, AWalkThatFindsOnlyRefusalsClosesTheHandleItHeld) {
    const InterfaceId device = bus.PlugDevice();
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    // Set once the first handle is open, so it is the second walk's open that is refused. The one
    // close counted below is therefore the first walk's handle, given up although nothing replaced
    // it.
    bus.SetOpenResult(device, hid::Result::Busy);
    EXPECT_EQ(link.FindDevice(), WalkResult::NoAccess);
    EXPECT_EQ(link.LastOpenResult(), hid::Result::Busy);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(bus.Closes(device), 1u);
    EXPECT_EQ(bus.OpenHandles(), 0u);
}

TEST_F(WalkHandleTest, WalkToAnotherInterfaceClosesTheFirst) {
    const InterfaceId first = bus.PlugDevice();
    const InterfaceId second = bus.PlugDevice();
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    EXPECT_EQ(link.Path(), bus.PathOf(first));
    // With the first interface gone from the listing, the second becomes the lowest match. The
    // close of the first handle is still counted under its id after the unplug.
    bus.Unplug(first);
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    EXPECT_EQ(link.Path(), bus.PathOf(second));
    EXPECT_EQ(bus.Closes(first), 1u);
    EXPECT_EQ(bus.OpenHandles(), 1u);
}

TEST_F(WalkHandleTest, OpenPath) {
    const InterfaceId device = bus.PlugDevice();
    const InterfaceId refusing = bus.Plug(Refusing(hid::Result::NoAccess));
    struct Case {
        std::string path;
        WalkResult result;
        hid::Result why;
    };
    // The order matters, since one link runs through all the rows: the refused path and the
    // unknown one are each tried while the device is held, and the third row shows that a refusal
    // does not stop a later open.
    const Case cases[] = {
        {bus.PathOf(device), WalkResult::Found, hid::Result::Ok},
        {bus.PathOf(refusing), WalkResult::NoAccess, hid::Result::NoAccess},
        {bus.PathOf(device), WalkResult::Found, hid::Result::Ok},
        {"sim:hid/none", WalkResult::NoDevice, hid::Result::Gone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(link.OpenPath(c.path), c.result) << c.path;
        EXPECT_EQ(link.IsOpen(), c.result == WalkResult::Found) << c.path;
        // After a successful open the last result is not compared, so the Ok in those rows is only
        // a filler.
        if (c.result != WalkResult::Found) {
            EXPECT_EQ(link.LastOpenResult(), c.why) << c.path;
        }
        // Whatever came of it, the handle held before is closed.
        EXPECT_EQ(bus.OpenHandles(), c.result == WalkResult::Found ? 1u : 0u) << c.path;
    }
    // A path is opened directly, without listing the interfaces, even when it names nothing on the
    // bus.
    EXPECT_EQ(bus.Listings(), 0u);
}

} // namespace
