#include "sim/SimBus.h"

#include "framework/Api.h"
#include "hid/HidApi.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using sim::SimBus;
using Report = std::array<BYTE, 65>;

Report Command(BYTE code) {
    Report r{};
    r[1] = 0xA5;
    r[2] = code;
    r[3] = 0x5A;
    r[4] = static_cast<BYTE>(~code);
    return r;
}

class SimBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimBus::Instance().Reset();
        AfxSetTimeScale(0.001);
    }
    void TearDown() override {
        AfxSetTimeScale(1.0);
        SimBus::Instance().Reset();
    }

    static HANDLE OpenPath(const std::string& path) {
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           HID_OPEN_FLAGS, nullptr);
    }
    static HANDLE OpenDevice(sim::InterfaceId id) {
        return OpenPath(SimBus::Instance().PathOf(id));
    }

    static BOOL Write(HANDLE h, const Report& r) {
        DWORD written = 0;
        return HidWriteReport(h, r.data(), 65, &written);
    }
    static BOOL Read(HANDLE h, Report& r, DWORD timeoutMs = 2000) {
        DWORD read = 0;
        return HidReadReport(h, r.data(), 65, &read, timeoutMs);
    }
};

// The paths a fresh device-information set lists, through the calls discovery makes.
std::vector<std::string> ListPaths() {
    GUID hid;
    HidD_GetHidGuid(&hid);
    HDEVINFO set =
        SetupDiGetClassDevsA(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    std::vector<std::string> paths;
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data); ++i) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
        std::vector<DWORD> storage(size / sizeof(DWORD) + 1);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (size != 0 &&
            SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr))
            paths.emplace_back(detail->DevicePath);
        else
            paths.emplace_back("?");
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

TEST_F(SimBusTest, ListsPresentInterfacesInPlugOrder) {
    SimBus& bus = SimBus::Instance();
    EXPECT_TRUE(ListPaths().empty());
    const auto a = bus.Plug({0x1234, 0x0001});
    const auto d = bus.PlugDevice();
    sim::InterfaceSpec noSize{0x1234, 0x0002};
    noSize.reportsDetailSize = false;
    const auto c = bus.Plug(noSize);
    EXPECT_EQ(ListPaths(), (std::vector<std::string>{bus.PathOf(a), bus.PathOf(d), "?"}));
    bus.Unplug(a);
    EXPECT_EQ(ListPaths(), (std::vector<std::string>{bus.PathOf(d), "?"}));
    bus.Replug(a);
    EXPECT_EQ(ListPaths().front(), bus.PathOf(a));
    EXPECT_EQ(bus.Enumerations(), 4u);
    EXPECT_EQ(bus.LiveInfoSets(), 0u);
    EXPECT_TRUE(bus.IsPlugged(c));

    bus.SetEnumerationFails(true);
    GUID hid;
    HidD_GetHidGuid(&hid);
    EXPECT_EQ(SetupDiGetClassDevsA(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
              INVALID_HANDLE_VALUE);
}

TEST_F(SimBusTest, OpenAttributesAndClose) {
    SimBus& bus = SimBus::Instance();
    const auto other = bus.Plug({0x0483, 0x1111});
    sim::InterfaceSpec held = sim::DeviceSpec();
    held.opens = false;
    const auto busy = bus.PlugDevice({}, held);
    sim::InterfaceSpec mute{0x0483, 0xDF66};
    mute.attributesReadable = false;
    const auto silent = bus.Plug(mute);

    HANDLE h = OpenDevice(other);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    ASSERT_TRUE(HidD_GetAttributes(h, &attributes));
    EXPECT_EQ(attributes.VendorID, 0x0483);
    EXPECT_EQ(attributes.ProductID, 0x1111);
    EXPECT_EQ(OpenDevice(busy), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(HidD_GetAttributes(INVALID_HANDLE_VALUE, &attributes));
    HANDLE s = OpenDevice(silent);
    EXPECT_FALSE(HidD_GetAttributes(s, &attributes));
    EXPECT_EQ(bus.OpenHandles(), 2u);

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_TRUE(CloseHandle(s));
    EXPECT_EQ(bus.Closes(other), 1u);
    EXPECT_EQ(bus.OpenAttempts(busy), 1u);
    EXPECT_EQ(bus.Opens(busy), 0u);
    EXPECT_EQ(bus.OpenHandles(), 0u);
}

TEST_F(SimBusTest, ExchangeIsLoggedWithItsBytes) {
    SimBus& bus = SimBus::Instance();
    sim::Faults faults;
    faults.version = 0x0123;
    faults.modeByte = 0x96;
    const auto d = bus.PlugDevice(faults);
    HANDLE h = OpenDevice(d);
    const Report request = Command(0xE1);
    ASSERT_TRUE(Write(h, request));
    Report answer{};
    answer.fill(0xEE);
    ASSERT_TRUE(Read(h, answer));
    EXPECT_EQ(answer[0], 0x00);
    EXPECT_EQ(answer[5], 0x01);
    EXPECT_EQ(answer[6], 0x23);
    EXPECT_EQ(answer[7], 0x96);

    // A keep-alive gets no answer: the read waits out its (scaled) bound and fails.
    ASSERT_TRUE(Write(h, Command(0xE2)));
    Report none{};
    EXPECT_FALSE(Read(h, none));

    const auto log = bus.Traffic();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].direction, sim::Direction::Write);
    EXPECT_EQ(log[0].bytes, request);
    EXPECT_EQ(log[1].direction, sim::Direction::Read);
    EXPECT_EQ(log[1].bytes, answer);
    EXPECT_TRUE(log[1].ok);
    EXPECT_EQ(log[2].bytes, Command(0xE2));
    EXPECT_EQ(log[3].direction, sim::Direction::Read);
    EXPECT_FALSE(log[3].ok);
    for (const auto& t : log)
        EXPECT_EQ(t.iface, d);
    CloseHandle(h);
}

TEST_F(SimBusTest, EveryOpenHandleGetsItsOwnCopyOfAnAnswer) {
    const auto d = SimBus::Instance().PlugDevice();
    HANDLE first = OpenDevice(d);
    HANDLE second = OpenDevice(d);
    ASSERT_TRUE(Write(first, Command(0xE1)));
    Report a{}, b{};
    EXPECT_TRUE(Read(first, a));
    EXPECT_TRUE(Read(second, b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(Read(first, a, 0));
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(SimBusTest, Faults) {
    struct Case {
        const char* name;
        sim::Faults faults;
        // Per step: write a version request, then read; expected outcomes.
        std::vector<std::pair<bool, bool>> steps;
    };
    auto with = [](auto set) {
        sim::Faults f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"fail 2nd write",
         with([](sim::Faults& f) { f.failWriteAt = 2; }),
         {{true, true}, {false, false}, {true, true}}},
        {"fail 1st read",
         with([](sim::Faults& f) { f.failReadAt = 1; }),
         {{true, false}, {true, true}}},
        {"never answer",
         with([](sim::Faults& f) { f.neverAnswer = true; }),
         {{true, false}, {true, false}}},
        {"unplug after 2",
         with([](sim::Faults& f) { f.unplugAfterReports = 2; }),
         {{true, true}, {true, false}, {false, false}}},
    };
    for (const Case& c : cases) {
        SimBus::Instance().Reset();
        const auto d = SimBus::Instance().PlugDevice(c.faults);
        HANDLE h = OpenDevice(d);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const BOOL wrote = Write(h, Command(0xE1));
            EXPECT_EQ(wrote != FALSE, c.steps[i].first) << c.name << " step " << i;
            Report answer{};
            // A failed write is followed by no read, as the program does.
            const BOOL read = wrote ? Read(h, answer) : FALSE;
            EXPECT_EQ(read != FALSE, c.steps[i].second) << c.name << " step " << i;
        }
        CloseHandle(h);
    }
}

TEST_F(SimBusTest, UnpluggedDeviceStaysGoneForOldHandles) {
    SimBus& bus = SimBus::Instance();
    const auto d = bus.PlugDevice();
    HANDLE old = OpenDevice(d);
    bus.Unplug(d);
    EXPECT_FALSE(Write(old, Command(0xE2)));
    EXPECT_EQ(OpenDevice(d), INVALID_HANDLE_VALUE);
    bus.Replug(d);
    EXPECT_FALSE(Write(old, Command(0xE2)));
    HANDLE fresh = OpenDevice(d);
    EXPECT_TRUE(Write(fresh, Command(0xE2)));
    CloseHandle(old);
    CloseHandle(fresh);
}

TEST_F(SimBusTest, AnswerDelay) {
    SimBus& bus = SimBus::Instance();
    sim::Faults slow;
    slow.answerDelayUs = 3'600'000'000u; // an hour at scale 1: never within this test
    const auto d = bus.PlugDevice(slow);
    HANDLE h = OpenDevice(d);
    Report answer{};
    ASSERT_TRUE(Write(h, Command(0xE1)));
    EXPECT_FALSE(Read(h, answer, 0));
    CloseHandle(h);

    sim::Faults brief;
    brief.answerDelayUs = 1000;
    brief.reportDelayUs = 1000;
    bus.SetFaults(d, brief);
    h = OpenDevice(d);
    ASSERT_TRUE(Write(h, Command(0xE1)));
    EXPECT_TRUE(Read(h, answer, 60'000));
    CloseHandle(h);
}

TEST_F(SimBusTest, UnplugFromAnotherThreadEndsAWaitingRead) {
    SimBus& bus = SimBus::Instance();
    AfxSetTimeScale(1.0);
    sim::Faults mute;
    mute.neverAnswer = true;
    const auto d = bus.PlugDevice(mute);
    HANDLE h = OpenDevice(d);
    ASSERT_TRUE(Write(h, Command(0xE1)));
    std::thread unplugger([&] { bus.Unplug(d); });
    Report answer{};
    // Bounded by an hour; the unplug ends it at once, before or during the wait.
    EXPECT_FALSE(Read(h, answer, 3'600'000));
    unplugger.join();
    CloseHandle(h);
}

TEST_F(SimBusTest, PlugAndUnplugWhileAnotherThreadWalks) {
    SimBus& bus = SimBus::Instance();
    const auto d = bus.PlugDevice();
    std::atomic<bool> done{false};
    std::thread plugger([&] {
        for (int i = 0; i < 200; ++i) {
            const auto id = bus.Plug({0x1234, static_cast<std::uint16_t>(i)});
            if (i % 2 == 0) bus.Unplug(id);
            (i % 3 == 0) ? bus.Unplug(d) : bus.Replug(d);
        }
        done = true;
    });
    unsigned walks = 0;
    while (!done || walks == 0) {
        for (const std::string& path : ListPaths()) {
            HANDLE h = OpenPath(path);
            if (h != INVALID_HANDLE_VALUE) {
                Write(h, Command(0xE2));
                EXPECT_TRUE(CloseHandle(h));
            }
        }
        ++walks;
    }
    plugger.join();
    EXPECT_EQ(bus.LiveInfoSets(), 0u);
    EXPECT_EQ(bus.OpenHandles(), 0u);
    EXPECT_EQ(ListPaths().size(), 1u + 100u);
}

} // namespace
