// SPDX-License-Identifier: MIT
// The discovery walk run by an ordinary user, as the updater runs on a desktop: a node the user
// may not open is passed over and the walk goes on to the device behind it; with only that
// node left the walk says why it found nothing. And the command line run by a user outside the
// seat, first outside the group plugdev, then in it. The last test drops root for good, so the
// guest runs this suite in a process of its own.
#include "GuestDevices.h"

#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using guest::PluggedDevice;
using tarvex::WalkResult;

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1000;

size_t IndexOf(const std::vector<std::string>& paths, const std::string& node) {
    return static_cast<size_t>(std::find(paths.begin(), paths.end(), node) - paths.begin());
}

// The guest's files (tests/kernel/CMakeLists.txt): the rule where the package puts it, and the
// group and the user's name as a Debian system has them.
constexpr const char* kInstalledRule = "/usr/lib/udev/rules.d/70-tarvex-updater.rules";
constexpr gid_t kPlugdev = 46;
constexpr const char* kUserName = "station";

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

std::string FileText(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The command line as shipped, run by the ordinary user with these supplementary groups; this
// process keeps root. Between fork and exec only system calls are made.
CliRun RunCliAsUser(const std::vector<gid_t>& groups, const std::vector<std::string>& args) {
    constexpr const char* kOut = "/tmp/as-user-out";
    constexpr const char* kErr = "/tmp/as-user-err";
    std::vector<std::string> argv = {"/bin/tarvex-updater-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(kOut, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(kErr, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            setgroups(groups.size(), groups.data()) != 0 ||
            setresgid(kGroup, kGroup, kGroup) != 0 || setresuid(kUser, kUser, kUser) != 0)
            _exit(120);
        execv(pointers[0], pointers.data());
        _exit(121);
    }
    CliRun run;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = FileText(kOut);
    run.err = FileText(kErr);
    return run;
}

// The rule's second way in, for real: a user neither at the seat (no ACL entry on the node) nor
// in plugdev is refused and told to join the group; the same user in plugdev updates the
// device without root. udev does not run in the guest: the node is set as the installed rule
// sets it, root's and plugdev's, mode 0660.
TEST(AsUser, OutsideTheSeatAndGroupIsToldToJoinPlugdevAndInItUpdates) {
    ASSERT_EQ(geteuid(), 0u);
    ASSERT_EQ(access(kInstalledRule, F_OK), 0)
        << "the guest has the rule where the package puts it";
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.releaseImage = tarvex::BuiltInRelease().image;
    faults.releaseVersion = tarvex::FILE_VERSION;
    PluggedDevice device(faults);
    ASSERT_FALSE(device.node.empty());
    ASSERT_EQ(chown(device.node.c_str(), 0, kPlugdev), 0);
    ASSERT_EQ(chmod(device.node.c_str(), 0660), 0);

    const CliRun outside = RunCliAsUser({}, {"update", "--device", device.node});
    EXPECT_EQ(outside.code, 2) << outside.out << outside.err;
    EXPECT_NE(outside.err.find("No access to " + device.node + " (permission denied"),
              std::string::npos)
        << outside.err;
    EXPECT_NE(outside.err.find("add " + std::string(kUserName) +
                               " to the group with 'sudo usermod -aG plugdev " + kUserName +
                               "', then log in again"),
              std::string::npos)
        << outside.err;
    EXPECT_EQ(device.loader.Device().OutputCount(), 0u) << "nothing reached the device";

    const CliRun inGroup = RunCliAsUser({kPlugdev}, {"update", "--device", device.node});
    EXPECT_EQ(inGroup.code, 0) << inGroup.err;
    EXPECT_EQ(inGroup.out.find("Update and Verify OK!"), 0u) << inGroup.out;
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
