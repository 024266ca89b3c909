// SPDX-License-Identifier: MIT
// The Linux HID port (ports/hidapi) on a real hidraw node: the listing, the report id in both
// directions, and what removal and silence look like through it.
#include "GuestDevices.h"

#include "hid/HidPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using guest::PluggedDevice;
using namespace std::chrono_literals;

// A version request: report id 0, then A5 E1 5A 1E; the rest as the buffer happened to hold.
hid::Report VersionRequest() {
    hid::Report r{};
    const std::uint8_t header[] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E};
    std::memcpy(r.data(), header, sizeof header);
    for (size_t i = sizeof header; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(i);
    return r;
}

size_t Count(const std::vector<std::string>& paths, const std::string& node) {
    return static_cast<size_t>(std::count(paths.begin(), paths.end(), node));
}

TEST(HidapiPort, ListsTheNodeUnderItsOwnIdsAndOpensIt) {
    const auto port = hid::MakeSystemPort();
    PluggedDevice device;
    PluggedDevice other({}, {0x0483, 0xDF67, "Other HID device", ""});
    ASSERT_FALSE(device.node.empty() || other.node.empty());

    const std::vector<hid::InterfaceInfo> listed = port->List(0x0483, 0xDF66);
    ASSERT_EQ(listed.size(), 1u) << "the other product is not listed under the device's ids";
    EXPECT_EQ(listed[0].path, device.node);
    EXPECT_EQ(listed[0].vendorId, 0x0483);
    EXPECT_EQ(listed[0].productId, 0xDF66);
    EXPECT_EQ(Count(guest::WalkPaths(*port), other.node), 0u);
    EXPECT_EQ(port->List(0x0483, 0xDF67).size(), 1u);

    hid::Opened opened = port->Open(device.node);
    ASSERT_EQ(opened.result, hid::Result::Ok);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_TRUE(guest::Eventually([&] { return guest::WasOpened(device.loader.Device()); }));
    opened.handle.reset();
    EXPECT_TRUE(guest::Eventually([&] { return guest::IsClosed(device.loader.Device()); }))
        << "closed when destroyed";
    EXPECT_FALSE(guest::WasOpened(other.loader.Device())) << "listing opens nothing";
}

TEST(HidapiPort, ReportIdGoesOutFirstAndComesBackInByteZero) {
    const auto port = hid::MakeSystemPort();
    PluggedDevice device(guest::DeviceAt(0x0122));
    hid::Opened opened = port->Open(device.node);
    ASSERT_EQ(opened.result, hid::Result::Ok);

    const hid::Report request = VersionRequest();
    ASSERT_EQ(opened.handle->Write(request), hid::Result::Ok);
    hid::Report in;
    in.fill(0xCC);
    ASSERT_EQ(opened.handle->Read(in, 2000ms), hid::Result::Ok);

    // The kernel hands the bridge all 65 bytes, the report id included; the bridge drops it as
    // the USB HID driver does, so the device takes the 64 data bytes, nothing shifted.
    std::vector<sim::uhid::UhidEvent> delivered;
    for (const sim::uhid::UhidEvent& e : device.loader.Device().Events())
        if (e.kind == sim::uhid::UhidEvent::Output) delivered.push_back(e);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, std::vector<std::uint8_t>(request.begin(), request.end()));
    const std::vector<sim::uhid::Report> outputs = device.loader.Device().Outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(0, std::memcmp(outputs[0].data, request.data() + 1, 64));
    // hidraw returns 64 bytes; the port puts report id 0 in front, the answer in bytes 1-64.
    const std::uint8_t expected[] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E, 0x01, 0x22, 0x96, 0x00};
    EXPECT_EQ(0, std::memcmp(in.data(), expected, sizeof expected));
    EXPECT_EQ(in[64], 0x00);
}

TEST(HidapiPort, RemovedDeviceIsGoneForWriteReadOpenAndListing) {
    const auto port = hid::MakeSystemPort();
    PluggedDevice device;
    hid::Opened opened = port->Open(device.node);
    ASSERT_EQ(opened.result, hid::Result::Ok);
    device.loader.Unplug();

    EXPECT_EQ(opened.handle->Write(VersionRequest()), hid::Result::Gone);
    hid::Report in{};
    const hid::Result read = opened.handle->Read(in, 2000ms);
    EXPECT_NE(read, hid::Result::Ok);
    EXPECT_NE(read, hid::Result::TimedOut) << "removal shows at once, not at the bound";
    EXPECT_EQ(port->Open(device.node).result, hid::Result::Gone);
    EXPECT_EQ(Count(guest::WalkPaths(*port), device.node), 0u);
}

TEST(HidapiPort, SilentDeviceReadTimesOutAtItsBound) {
    const auto port = hid::MakeSystemPort();
    sim::Faults faults;
    faults.neverAnswer = true;
    PluggedDevice device(faults);
    hid::Opened opened = port->Open(device.node);
    ASSERT_EQ(opened.result, hid::Result::Ok);
    ASSERT_EQ(opened.handle->Write(VersionRequest()), hid::Result::Ok);
    hid::Report in{};
    EXPECT_EQ(opened.handle->Read(in, 200ms), hid::Result::TimedOut);
    EXPECT_EQ(device.loader.Device().OutputCount(), 1u);
}

// An input report shorter than the 64 bytes asked for is a failed read, and the caller's buffer
// keeps every byte it held: a short answer never passes as a whole one made of its own bytes
// and an earlier answer's. The device's descriptor gives it 8-byte input reports, which the
// kernel hands on as they are.
TEST(HidapiPort, ShortInputReportIsAFailedReadThatLeavesTheBuffer) {
    const auto port = hid::MakeSystemPort();
    sim::uhid::UhidDevice::Identity shortAnswers;
    shortAnswers.inputSize = 8;
    PluggedDevice device({}, shortAnswers);
    hid::Opened opened = port->Open(device.node);
    ASSERT_EQ(opened.result, hid::Result::Ok);

    hid::Report earlier{};
    earlier.fill(0x11); // an earlier answer, as the link's input buffer holds it
    earlier[0] = 0x00;
    hid::Report in = earlier;
    const std::uint8_t shortAnswer[8] = {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22};
    ASSERT_TRUE(device.loader.Device().SendInput(shortAnswer));
    EXPECT_EQ(opened.handle->Read(in, 2000ms), hid::Result::Failed);
    EXPECT_EQ(in, earlier) << "the buffer holds the earlier answer, untouched";
}

} // namespace
