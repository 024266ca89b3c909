/*
 * Checks one step of discovery, opening the HID interface at a given index, against the simulated
 * bus. Tests plug interfaces with chosen defects, call OpenHidInterface, and compare its result
 * with the bus's own counters. The result has three forms: null when the listing yields no usable
 * record, INVALID_HANDLE_VALUE when the record was found but the open was refused, and otherwise a
 * handle that the caller must close. The fixture supplies the HID class GUID and a fresh bus, and
 * counts leftover information sets before it resets the bus again.
 */
#include "device/Discovery.h"

#include "framework/Api.h"
#include "hid/HidApi.h"
#include "sim/SimBus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using sim::SimBus;

class OpenHidInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimBus::Instance().Reset();
        HidD_GetHidGuid(&m_hid);
    }
    void TearDown() override {
        // No call leaves a device-information set behind.
        EXPECT_EQ(SimBus::Instance().LiveInfoSets(), 0u);
        SimBus::Instance().Reset();
    }
    GUID m_hid{};
};

TEST_F(OpenHidInterfaceTest, Results) {
    enum class Expect { Null, Invalid, Open };
    struct Case {
        const char* name;
        sim::InterfaceSpec kind;
        Expect expect;
    };
    // Starts from an interface that works and lets each row spoil one property, so a differing
    // result can be put down to that property.
    auto kind = [](auto set) {
        sim::InterfaceSpec s{0x1234, 0x5678};
        set(s);
        return s;
    };
    const Case cases[] = {
        {"opens", kind([](sim::InterfaceSpec&) {}), Expect::Open},
        {"cannot be opened", kind([](sim::InterfaceSpec& s) { s.opens = false; }), Expect::Invalid},
        {"detail fails", kind([](sim::InterfaceSpec& s) { s.detailFails = true; }), Expect::Null},
        // A size query that reports no size ends the listing before any record is filled.
        {"no record size", kind([](sim::InterfaceSpec& s) { s.reportsDetailSize = false; }),
         Expect::Null},
    };
    for (const Case& c : cases) {
        SimBus& bus = SimBus::Instance();
        // Rows share one bus, so it is emptied each time: the new interface is then at index 0 and
        // the counters start afresh.
        bus.Reset();
        const auto id = bus.Plug(c.kind);
        HANDLE h = OpenHidInterface(&m_hid, 0);
        switch (c.expect) {
        case Expect::Null:
            EXPECT_EQ(h, nullptr) << c.name;
            break;
        case Expect::Invalid:
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
            // Shows that the failure came from the open itself and not from an earlier step.
            EXPECT_EQ(bus.OpenAttempts(id), 1u) << c.name;
            break;
        case Expect::Open:
            EXPECT_NE(h, nullptr) << c.name;
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << c.name;
            EXPECT_TRUE(CloseHandle(h)) << c.name;
            break;
        }
        // A fill that fails is counted too, so the "detail fails" row expects 1; without a
        // reported size the fill is not attempted.
        EXPECT_EQ(bus.DetailFills(id), c.kind.reportsDetailSize ? 1u : 0u) << c.name;
        EXPECT_EQ(bus.OpenHandles(), 0u) << c.name;
        EXPECT_EQ(bus.LiveInfoSets(), 0u) << c.name;
    }
}

TEST_F(OpenHidInterfaceTest, NullPastTheLastInterfaceOrWithoutAListing) {
    SimBus& bus = SimBus::Instance();
    EXPECT_EQ(OpenHidInterface(&m_hid, 0), nullptr);
    bus.Plug({0x1234, 0x0001});
    bus.Plug({0x1234, 0x0002});
    // Two interfaces have indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(OpenHidInterface(&m_hid, 2), nullptr);
    bus.SetEnumerationFails(true);
    EXPECT_EQ(OpenHidInterface(&m_hid, 0), nullptr);
    EXPECT_EQ(bus.OpenHandles(), 0u);
}

TEST_F(OpenHidInterfaceTest, OpensTheInterfaceAtTheIndexAndCopiesItsPath) {
    SimBus& bus = SimBus::Instance();
    bus.Plug({0x1234, 0x0001});
    const auto second = bus.Plug({0x1234, 0x0002});
    char path[64];
    // No zero byte is in the buffer beforehand, so the terminator found by the comparison below
    // must have been copied.
    std::memset(path, 'x', sizeof path);
    HANDLE h = OpenHidInterface(&m_hid, 1, path, sizeof path);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(path, bus.PathOf(second).c_str());
    EXPECT_EQ(bus.Opens(second), 1u);
    HIDD_ATTRIBUTES attributes{};
    ASSERT_TRUE(HidD_GetAttributes(h, &attributes));
    EXPECT_EQ(attributes.ProductID, 0x0002);
    CloseHandle(h);
}

TEST_F(OpenHidInterfaceTest, PathCopyIsBoundedByTheBuffer) {
    SimBus& bus = SimBus::Instance();
    const auto id = bus.Plug({0x1234, 0x0001});
    const std::string full = bus.PathOf(id);
    ASSERT_GT(full.size(), 4u);
    char path[8];
    std::memset(path, 'x', sizeof path);
    // A size of 5 leaves room for four characters and the terminator at path[4]. The shortened
    // copy does not stop the interface from being opened.
    HANDLE h = OpenHidInterface(&m_hid, 0, path, 5);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::string(path), full.substr(0, 4));
    EXPECT_EQ(path[5], 'x'); // nothing written past the given size
    CloseHandle(h);
}

} // namespace
