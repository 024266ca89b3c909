// SPDX-License-Identifier: MIT
// The uhid bridge against the real kernel, seen through plain hidapi: what reaches the model,
// what comes back, and how its fault controls look from the host's side of the driver.
#include "sim/uhid/UhidBootLoader.h"

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using sim::uhid::UhidBootLoader;
using sim::uhid::UhidEvent;

// A version request as the updater writes it: report id 0, then A5 E1 5A 1E.
const unsigned char kVersionRequest[65] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E};

// Owns one hidapi handle for a scope. A failed open leaves h null, which the destructor skips and
// the tests check before use.
struct HidapiHandle {
    explicit HidapiHandle(const std::string& path) : h(hid_open_path(path.c_str())) {}
    ~HidapiHandle() {
        if (h) hid_close(h);
    }
    hid_device* h;
};

// Returns the hidraw node's path. EXPECT is used because gtest's ASSERT macros need a void
// function, so a failed plug is recorded and the wait still runs; callers see the outcome through
// OpenedBridge::Opened().
std::string PlugAndWait(UhidBootLoader& device) {
    std::string error;
    EXPECT_TRUE(device.Plug(&error)) << error;
    return device.WaitForNode(5000);
}

// A bridged device with these faults, plugged in, with a hidapi handle open on its node.
struct OpenedBridge {
    explicit OpenedBridge(const sim::Faults& faults)
        : device(faults), node(PlugAndWait(device)), hid(node) {}
    bool Opened() const { return !node.empty() && hid.h != nullptr; }

    // Declaration order matters: members are built top down, so the device is plugged before its
    // node is opened, and destroyed bottom up, so the handle closes before the device goes.
    UhidBootLoader device;
    std::string node;
    HidapiHandle hid;
};

TEST(UhidBridge, DeviceSeesTheDataBytesAndAnswersWithoutReportId) {
    sim::Faults faults;
    faults.version = 0x0122;
    faults.modeByte = 0x96;
    OpenedBridge bridge(faults);
    ASSERT_TRUE(bridge.Opened()) << "node: " << bridge.node;

    ASSERT_EQ(hid_write(bridge.hid.h, kVersionRequest, sizeof kVersionRequest), 65);
    // One byte larger than the answer, so a result of 64 is the report's own length and not the
    // buffer's limit.
    unsigned char in[65] = {};
    ASSERT_EQ(hid_read_timeout(bridge.hid.h, in, sizeof in, 5000), 64); // hidraw adds no report id
    EXPECT_EQ(0, std::memcmp(in, kVersionRequest + 1, 4)) << "answer echoes the header";
    // The version comes back high byte first: 0x0122 gives 0x01 then 0x22, followed by the mode
    // byte.
    EXPECT_EQ(in[4], 0x01);
    EXPECT_EQ(in[5], 0x22);
    EXPECT_EQ(in[6], 0x96);

    // The kernel delivered all 65 bytes, report id included; the model got the 64 after it.
    std::vector<UhidEvent> outputs;
    for (const UhidEvent& e : bridge.device.Device().Events())
        if (e.kind == UhidEvent::Output) outputs.push_back(e);
    ASSERT_EQ(outputs.size(), 1u);
    ASSERT_EQ(outputs[0].bytes.size(), 65u);
    EXPECT_EQ(0, std::memcmp(outputs[0].bytes.data(), kVersionRequest, 65));
    ASSERT_EQ(bridge.device.Device().Outputs().size(), 1u);
    EXPECT_EQ(0, std::memcmp(bridge.device.Device().Outputs()[0].data, kVersionRequest + 1, 64));
    EXPECT_EQ(bridge.device.Device().InputCount(), 1u);
}

TEST(UhidBridge, UnplugAfterReportsRemovesTheDeviceWithoutAnswer) {
    sim::Faults faults;
    // The first request is answered as usual and the second triggers the removal, hence two
    // outputs but one input at the end.
    faults.unplugAfterReports = 2;
    OpenedBridge bridge(faults);
    ASSERT_TRUE(bridge.Opened()) << "node: " << bridge.node;

    unsigned char in[65] = {};
    ASSERT_EQ(hid_write(bridge.hid.h, kVersionRequest, 65), 65);
    ASSERT_EQ(hid_read_timeout(bridge.hid.h, in, sizeof in, 5000), 64);
    ASSERT_EQ(hid_write(bridge.hid.h, kVersionRequest, 65), 65); // taken, then the device goes
    // hidapi returns 0 for a timeout and -1 for an error, so -1 shows the removal ended the read,
    // not the 5-second bound. Reading first also lets the checks below go without a wait.
    EXPECT_EQ(hid_read_timeout(bridge.hid.h, in, sizeof in, 5000), -1)
        << "a removed device's read fails";
    EXPECT_FALSE(bridge.device.IsPlugged());
    EXPECT_EQ(hid_write(bridge.hid.h, kVersionRequest, 65), -1) << "a removed device's write fails";
    EXPECT_NE(access(bridge.node.c_str(), F_OK), 0) << "the node goes with the device";
    EXPECT_EQ(bridge.device.Device().OutputCount(), 2u);
    EXPECT_EQ(bridge.device.Device().InputCount(), 1u);
}

TEST(UhidBridge, SilentDeviceLeavesTheReadToItsBound) {
    sim::Faults faults;
    faults.neverAnswer = true;
    OpenedBridge bridge(faults);
    ASSERT_TRUE(bridge.Opened()) << "node: " << bridge.node;
    ASSERT_EQ(hid_write(bridge.hid.h, kVersionRequest, 65), 65);
    unsigned char in[65] = {};
    // 0 means the bound passed with the device still present; a removed one would give -1.
    EXPECT_EQ(hid_read_timeout(bridge.hid.h, in, sizeof in, 300), 0);
    EXPECT_EQ(bridge.device.Device().OutputCount(), 1u);
    EXPECT_EQ(bridge.device.Device().InputCount(), 0u);
}

// The command-line device: started as its own process, driven through its standard input.
TEST(UhidBridge, CommandLineDeviceAnswersAndReportsWhatItSaw) {
    // Index 0 is the read end and 1 the write end: toChild feeds the child's standard input,
    // fromChild carries its output.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // If the child kept this write end, its own standard input would never reach end of file.
        close(toChild[1]);
        close(fromChild[0]);
        execl("/bin/tarvex-uhid-device", "tarvex-uhid-device", "--version", "0x0123", "--mode",
              "0x16", "--stdin", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves the forked copy of the test process without
        // running its exit handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    close(toChild[0]);
    // The read loop below ends only when no write end is left open, so the parent must give up its
    // copy.
    close(fromChild[1]);
    std::unique_ptr<FILE, int (*)(FILE*)> out(fdopen(fromChild[0], "r"), fclose);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, out.get()), nullptr);
    char node[128] = {};
    // The width of 127 leaves room for the terminator, and %s stops at the newline.
    ASSERT_EQ(std::sscanf(line, "plugged in as %127s", node), 1) << line;
    {
        HidapiHandle hid(node);
        ASSERT_NE(hid.h, nullptr);
        ASSERT_EQ(hid_write(hid.h, kVersionRequest, 65), 65);
        unsigned char in[65] = {};
        ASSERT_EQ(hid_read_timeout(hid.h, in, sizeof in, 5000), 64);
        EXPECT_EQ(in[4], 0x01);
        EXPECT_EQ(in[5], 0x23);
        EXPECT_EQ(in[6], 0x16);
    }
    ASSERT_EQ(write(toChild[1], "quit\n", 5), 5);
    close(toChild[1]);
    std::string rest;
    // Drains the output until the child closes it, before waitpid, so the child cannot block on a
    // full pipe while the parent waits for it.
    while (fgets(line, sizeof line, out.get()))
        rest += line;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(rest.find("reports taken: 1, answers sent: 1, blocks programmed: 0"),
              std::string::npos)
        << rest;
}

} // namespace
