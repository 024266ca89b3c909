// The program's Linux HID layer (hid/HidApi.h over hidapi) on a real hidraw node: the report
// conventions, the walk's listing, and what removal and silence look like through it.
#include "GuestDevices.h"

#include "hid/HidApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using guest::PluggedDevice;

HANDLE OpenPath(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, HID_OPEN_FLAGS,
                       nullptr);
}

// A version request: report id 0, then A5 E1 5A 1E; the rest as the buffer happened to hold.
std::vector<BYTE> VersionRequest() {
    std::vector<BYTE> r(65);
    const BYTE header[] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E};
    std::memcpy(r.data(), header, sizeof header);
    for (size_t i = 5; i < r.size(); ++i)
        r[i] = static_cast<BYTE>(i);
    return r;
}

TEST(LinuxHidLayer, ListsTheNodeAndOpensItWithTheDeviceIds) {
    PluggedDevice device;
    ASSERT_FALSE(device.node.empty());
    const std::vector<std::string> paths = guest::WalkPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), device.node), 1);

    HANDLE h = OpenPath(device.node);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(h, nullptr);
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    ASSERT_TRUE(HidD_GetAttributes(h, &attributes));
    EXPECT_EQ(attributes.VendorID, 0x0483);
    EXPECT_EQ(attributes.ProductID, 0xDF66);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(LinuxHidLayer, ReportIdGoesOutFirstAndComesBackInByteZero) {
    sim::Faults faults;
    faults.version = 0x0122;
    faults.modeByte = 0x96;
    PluggedDevice device(faults);
    HANDLE h = OpenPath(device.node);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    const std::vector<BYTE> request = VersionRequest();
    DWORD written = 0;
    ASSERT_TRUE(HidWriteReport(h, request.data(), 65, &written));
    BYTE in[65];
    std::memset(in, 0xCC, sizeof in);
    DWORD read = 0;
    ASSERT_TRUE(HidReadReport(h, in, sizeof in, &read, 2000));

    // The device took the 64 data bytes that follow the report id, nothing shifted.
    const std::vector<sim::uhid::Report> outputs = device.loader.Device().Outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(0, std::memcmp(outputs[0].data, request.data() + 1, 64));
    // The answer lands in bytes 1-64, with report id 0 in byte 0.
    const BYTE expected[] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E, 0x01, 0x22, 0x96, 0x00};
    EXPECT_EQ(0, std::memcmp(in, expected, sizeof expected));
    EXPECT_EQ(in[64], 0x00);
    CloseHandle(h);
}

TEST(LinuxHidLayer, RemovedDeviceFailsWriteAndRead) {
    PluggedDevice device;
    HANDLE h = OpenPath(device.node);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    device.loader.Unplug();
    const std::vector<BYTE> request = VersionRequest();
    DWORD count = 0;
    EXPECT_FALSE(HidWriteReport(h, request.data(), 65, &count));
    BYTE in[65] = {};
    EXPECT_FALSE(HidReadReport(h, in, sizeof in, &count, 2000));
    const std::vector<std::string> paths = guest::WalkPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), device.node), 0);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(LinuxHidLayer, SilentDeviceReadFailsAtItsBound) {
    sim::Faults faults;
    faults.neverAnswer = true;
    PluggedDevice device(faults);
    HANDLE h = OpenPath(device.node);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::vector<BYTE> request = VersionRequest();
    DWORD count = 0;
    ASSERT_TRUE(HidWriteReport(h, request.data(), 65, &count));
    BYTE in[65] = {};
    EXPECT_FALSE(HidReadReport(h, in, sizeof in, &count, 200));
    EXPECT_EQ(device.loader.Device().OutputCount(), 1u);
    CloseHandle(h);
}

} // namespace
