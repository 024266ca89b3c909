// SPDX-License-Identifier: MIT
// The command-line program, as shipped, against a virtual device behind the real hidraw
// driver: it lists the device, updates it and verifies it, each run as a process of its own.
#include "CliProcess.h"
#include "GuestDevices.h"

#include "update/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using guest::CliRun;
using guest::RunCli;

TEST(CliOverHidraw, ListsUpdatesAndVerifiesTheDevice) {
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.releaseImage = tarvex::BuiltInRelease().image;
    faults.releaseVersion = tarvex::FILE_VERSION;
    guest::PluggedDevice device(faults);
    ASSERT_FALSE(device.node.empty());

    const CliRun list = RunCli("list");
    EXPECT_EQ(list.code, 0) << list.err;
    // The version shows as its hex digits, so 0x0122 reads V1.22; the mode 0x96 is the one
    // DeviceAt sets.
    EXPECT_NE(list.out.find(device.node + "  0483:DF66  V1.22  mode 0x96  recognised"),
              std::string::npos)
        << list.out;

    // Nothing has been programmed yet, so this run has to end with 4; the same command after the
    // update ends with 0.
    const CliRun before = RunCli("verify --device " + device.node);
    EXPECT_EQ(before.code, 4) << before.err;

    const CliRun update = RunCli("update --device " + device.node);
    EXPECT_EQ(update.code, 0) << update.err;
    // Position 0 means the output has to begin with this text, not merely contain it.
    EXPECT_EQ(update.out.find("Update and Verify OK!\nCheckSum:0x"), 0u) << update.out;
    EXPECT_NE(update.err.find(": all 35 blocks written"), std::string::npos) << update.err;
    // Reads the device's flash directly, so the result does not rest on what the program says
    // about itself.
    const std::size_t size = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    EXPECT_EQ(device.loader.ReadFlash(tarvex::APP_FLASH_BASE, size),
              std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE, tarvex::FIRMWARE_IMAGE + size));

    // No --device here or in the next run, so the program has to find the device itself.
    const CliRun verify = RunCli("verify --json");
    EXPECT_EQ(verify.code, 0) << verify.err;
    EXPECT_NE(verify.out.find("\"differing\":[]"), std::string::npos) << verify.out;

    // The first update left the device at the file's version, so a second one is refused with code
    // 1.
    const CliRun again = RunCli("update");
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "Device version is equal to File version\nCan't be Updated!\n");
}

} // namespace
