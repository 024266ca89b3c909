// SPDX-License-Identifier: MIT
// The discovery walk run by an ordinary user, as the updater runs on a desktop: a node the user
// may not open is passed over and the walk goes on to the device behind it; with only that
// node left the walk says why it found nothing. The test drops root for good, so the guest
// runs this suite in a process of its own.
#include "GuestDevices.h"

#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

using guest::PluggedDevice;
using tarvex::WalkResult;

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1000;

size_t IndexOf(const std::vector<std::string>& paths, const std::string& node) {
    return static_cast<size_t>(std::find(paths.begin(), paths.end(), node) - paths.begin());
}

TEST(AsUser, WalkPassesOverANodeItCannotOpenAndReportsNoAccessWhenOnlyThatIsLeft) {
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

    // The user still sees the locked node, listed first: the walk must get past it.
    const auto port = hid::MakeSystemPort();
    const std::vector<std::string> paths = guest::WalkPaths(*port);
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_LT(IndexOf(paths, locked.node), IndexOf(paths, device.node));

    tarvex::BootLoaderLink link(*port);
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    EXPECT_EQ(link.Path(), device.node);

    // The link is the device's: a report written on it reaches that device alone.
    ASSERT_EQ(link.SendCommand(tarvex::CMD_READ_VERSION), hid::Result::Ok);
    ASSERT_EQ(link.ReadAnswer(), hid::Result::Ok);
    EXPECT_EQ(link.InReport()[2], tarvex::CMD_READ_VERSION);
    EXPECT_EQ(device.loader.Device().OutputCount(), 1u);
    EXPECT_EQ(locked.loader.Device().OutputCount() + other.loader.Device().OutputCount(), 0u);
    // The locked node never reached its driver; the other product was not even opened.
    EXPECT_FALSE(guest::WasOpened(locked.loader.Device()));
    EXPECT_FALSE(guest::WasOpened(other.loader.Device()));

    // Only the locked node left: present, refused, and the permission named as the reason.
    device.loader.Unplug();
    EXPECT_EQ(link.FindDevice(), WalkResult::NoAccess);
    EXPECT_EQ(link.LastOpenResult(), hid::Result::NoAccess);
    EXPECT_FALSE(link.IsOpen()) << "the handle held before is closed";

    locked.loader.Unplug();
    EXPECT_EQ(link.FindDevice(), WalkResult::NoDevice);
}

} // namespace
