// The discovery walk run by an ordinary user, as the updater runs on a desktop: a node the user
// may not open is passed over and the walk goes on to the device behind it. The test drops
// root for good, so the guest runs this suite in a process of its own.
#include "GuestDevices.h"

#include "device/Discovery.h"
#include "hid/HidApi.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

using guest::PluggedDevice;

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1000;

size_t IndexOf(const std::vector<std::string>& paths, const std::string& node) {
    return std::find(paths.begin(), paths.end(), node) - paths.begin();
}

bool Opened(const sim::uhid::UhidDevice& device) {
    for (const sim::uhid::UhidEvent& e : device.Events())
        if (e.kind == sim::uhid::UhidEvent::Open) return true;
    return false;
}

TEST(AsUser, WalkPassesOverANodeItCannotOpen) {
    ASSERT_EQ(geteuid(), 0u) << "the devices are made as root, then root is dropped";
    PluggedDevice locked; // the device's ids, no access
    PluggedDevice other({}, {0x0483, 0xDF67, "Other HID device", ""}); // another product
    PluggedDevice device;
    ASSERT_FALSE(locked.node.empty() || other.node.empty() || device.node.empty());
    ASSERT_EQ(chmod(locked.node.c_str(), 0000), 0);
    ASSERT_EQ(chmod(other.node.c_str(), 0666), 0);
    ASSERT_EQ(chmod(device.node.c_str(), 0666), 0); // what the udev rule's uaccess tag grants

    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setresgid(kGroup, kGroup, kGroup), 0);
    ASSERT_EQ(setresuid(kUser, kUser, kUser), 0);
    ASSERT_EQ(geteuid(), kUser);

    // The user still sees all three, the locked one first: the walk must get past it.
    const std::vector<std::string> paths = guest::WalkPaths();
    ASSERT_LT(IndexOf(paths, locked.node), IndexOf(paths, other.node));
    ASSERT_LT(IndexOf(paths, other.node), IndexOf(paths, device.node));
    ASSERT_LT(IndexOf(paths, device.node), paths.size());

    std::atomic<HANDLE> hDevice{nullptr};
    ASSERT_EQ(WalkForDevice(hDevice), 1);
    const HANDLE h = hDevice;
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // The handle is the device's: a report written to it reaches that device alone.
    BYTE report[65] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E};
    DWORD count = 0;
    ASSERT_TRUE(HidWriteReport(h, report, sizeof report, &count));
    BYTE answer[65] = {};
    EXPECT_TRUE(HidReadReport(h, answer, sizeof answer, &count, 2000));
    EXPECT_EQ(device.loader.Device().OutputCount(), 1u);
    EXPECT_EQ(answer[2], 0xE1);
    EXPECT_EQ(locked.loader.Device().OutputCount() + other.loader.Device().OutputCount(), 0u);

    // The locked node never reached its driver; the other product was opened and closed.
    EXPECT_FALSE(Opened(locked.loader.Device()));
    EXPECT_TRUE(Opened(other.loader.Device()));
    const auto otherEvents = other.loader.Device().Events();
    EXPECT_EQ(otherEvents.back().kind, sim::uhid::UhidEvent::Close);
    EXPECT_TRUE(CloseHandle(h));
}

} // namespace
