// The discovery walk over the simulated bus.
#include "device/Discovery.h"

#include "hid/HidApi.h"
#include "sim/SimBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using sim::InterfaceId;
using sim::InterfaceSpec;
using sim::SimBus;

InterfaceSpec Other(std::uint16_t vendor, std::uint16_t product) {
    return {vendor, product};
}

// Takes its argument by value, so the shared kDevice stays as it is when a row passes it in.
InterfaceSpec Unopenable(InterfaceSpec kind) {
    kind.opens = false;
    return kind;
}

InterfaceSpec Mute(InterfaceSpec kind) {
    kind.attributesReadable = false;
    return kind;
}

// One interface on the bus and the calls expected on it. Attempts count refused opens as well, so
// 1 attempt with 0 closes means either a refused open or the handle that the walk kept.
struct Slot {
    InterfaceSpec kind;
    bool device; // carries the boot loader
    // What the walk does with it: opens it (attempt), closes it, leaves it open.
    unsigned attempts;
    unsigned closes;
};

struct Case {
    const char* name;
    std::vector<Slot> slots;
    int result;
    int found; // index of the slot whose handle is left in hDevice, -1 for NULL
};

class WalkTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { SimBus::Instance().Reset(); }
    void TearDown() override { SimBus::Instance().Reset(); }
};

// Plugs the slots in order, so a slot's position is its interface index, runs a single walk from a
// null handle, and then checks the result, the handle left behind and the calls made on each slot.
TEST_P(WalkTest, Walk) {
    const Case& c = GetParam();
    SimBus& bus = SimBus::Instance();
    std::vector<InterfaceId> ids;
    for (const Slot& slot : c.slots)
        ids.push_back(slot.device ? bus.PlugDevice({}, slot.kind) : bus.Plug(slot.kind));

    std::atomic<HANDLE> hDevice{nullptr};
    EXPECT_EQ(WalkForDevice(hDevice), c.result);

    const HANDLE h = hDevice;
    // A refused open gives INVALID_HANDLE_VALUE inside the walk; it must not reach hDevice, where
    // null stands for no device.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (c.found < 0) {
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(bus.OpenHandles(), 0u);
    } else {
        ASSERT_NE(h, nullptr);
        // Exactly one open handle means that the interfaces passed over on the way were closed
        // again.
        EXPECT_EQ(bus.OpenHandles(), 1u);
        HIDD_ATTRIBUTES attributes{};
        ASSERT_TRUE(HidD_GetAttributes(h, &attributes));
        EXPECT_EQ(attributes.VendorID, 0x0483);
        EXPECT_EQ(attributes.ProductID, 0xDF66);
        EXPECT_EQ(bus.Opens(ids[c.found]), 1u);
        EXPECT_EQ(bus.Closes(ids[c.found]), 0u);
    }
    // Slots behind the found one expect 0 attempts, which proves that the walk stops at the first
    // match.
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
        EXPECT_EQ(bus.OpenAttempts(ids[i]), c.slots[i].attempts) << "slot " << i;
        EXPECT_EQ(bus.Closes(ids[i]), c.slots[i].closes) << "slot " << i;
    }
    // One listing per walk, and none left behind.
    EXPECT_EQ(bus.Enumerations(), 1u);
    EXPECT_EQ(bus.LiveInfoSets(), 0u);
    if (h) CloseHandle(h);
}

const InterfaceSpec kDevice = sim::DeviceSpec();

// In "device behind three that open", indexes 0 to 2 are opened, fail the id check and are closed
// (1, 1), index 3 matches and stays open (1, 0), and index 4 is not touched (0, 0), so the result
// is 1 and found is 3. Tests are named by index because the descriptions contain spaces and
// punctuation, which test names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Discovery, WalkTest,
    ::testing::Values(
        Case{"no interface", {}, 0, -1},
        Case{"device behind three that open",
             {{Other(0x1234, 1), false, 1, 1},
              {Other(0x1234, 2), false, 1, 1},
              {Other(0x1234, 3), false, 1, 1},
              {kDevice, true, 1, 0},
              {Other(0x1234, 4), false, 0, 0}},
             1,
             3},
        Case{"right vendor, wrong product; right product, wrong vendor",
             {{Other(0x0483, 0x1111), false, 1, 1},
              {Other(0x1111, 0xDF66), false, 1, 1},
              {Other(0x6F84, 0x830D), false, 1, 1}},
             0,
             -1},
        Case{"two matching interfaces: the lower index wins",
             {{Other(0x1234, 1), false, 1, 1}, {kDevice, true, 1, 0}, {kDevice, true, 0, 0}},
             1,
             1},
        Case{"one that cannot be opened is passed over without a close",
             {{Unopenable(Other(0x1234, 1)), false, 1, 0}, {kDevice, true, 1, 0}},
             1,
             1},
        Case{"device held elsewhere without sharing", {{Unopenable(kDevice), true, 1, 0}}, 0, -1},
        Case{"last one examined fails to open: NULL, not INVALID_HANDLE_VALUE",
             {{Other(0x1234, 1), false, 1, 1}, {Unopenable(Other(0x1234, 2)), false, 1, 0}},
             0,
             -1},
        Case{"attributes unreadable: closed and passed over",
             {{Mute(kDevice), true, 1, 1}, {kDevice, true, 1, 0}},
             1,
             1}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(WalkFailures, ListingFailsOrAnInterfaceCannotBeDetailed) {
    SimBus& bus = SimBus::Instance();
    // These tests have no fixture, so they reset the bus themselves at both ends.
    bus.Reset();
    InterfaceSpec broken = Other(0x1234, 1);
    // The failed detail step makes OpenHidInterface return null, which the walk takes as the end
    // of the listing. A refused open gives INVALID_HANDLE_VALUE instead, and the walk goes on.
    broken.detailFails = true;
    const InterfaceId first = bus.Plug(broken);
    const InterfaceId device = bus.PlugDevice();
    std::atomic<HANDLE> hDevice{nullptr};
    // A failed step ends the walk and hides the interfaces behind it.
    EXPECT_EQ(WalkForDevice(hDevice), 0);
    EXPECT_EQ(hDevice.load(), nullptr);
    // The counts are unsigned, so a sum of zero means that neither interface was tried, not even
    // the working device at index 1.
    EXPECT_EQ(bus.OpenAttempts(first) + bus.OpenAttempts(device), 0u);

    bus.Reset();
    bus.PlugDevice();
    bus.SetEnumerationFails(true);
    EXPECT_EQ(WalkForDevice(hDevice), 0);
    EXPECT_EQ(hDevice.load(), nullptr);
    bus.Reset();
}

TEST(WalkFailures, HandleHeldAtTheStartIsReplacedAndClosed) {
    SimBus& bus = SimBus::Instance();
    bus.Reset();
    const InterfaceId device = bus.PlugDevice();
    std::atomic<HANDLE> hDevice{nullptr};
    ASSERT_EQ(WalkForDevice(hDevice), 1);
    // Keeps the old value, since the next walk overwrites hDevice and the test still has to check
    // what became of this handle.
    const HANDLE monitors = hDevice;

    // The update handler's walk starts with the monitor's handle.
    ASSERT_EQ(WalkForDevice(hDevice), 1);
    EXPECT_NE(hDevice.load(), monitors);
    // Two opens and one close leave one handle, which must be the new one.
    EXPECT_EQ(bus.Closes(device), 1u);
    EXPECT_EQ(bus.OpenHandles(), 1u);
    EXPECT_FALSE(CloseHandle(monitors)); // already closed
    // A well-formed command, with 0xE2 and its complement 0x1D. The write succeeding shows that
    // closing the old handle did not harm the new one.
    BYTE report[65] = {0x00, 0xA5, 0xE2, 0x5A, 0x1D};
    DWORD written = 0;
    EXPECT_TRUE(HidWriteReport(hDevice, report, 65, &written));

    // And a walk that no longer finds it leaves NULL, the old handle closed.
    bus.Unplug(device);
    EXPECT_EQ(WalkForDevice(hDevice), 0);
    EXPECT_EQ(hDevice.load(), nullptr);
    EXPECT_EQ(bus.OpenHandles(), 0u);
    bus.Reset();
}

} // namespace
