// SPDX-License-Identifier: MIT
// The simulated device's version once an update has put a release on it: while its flash holds
// the whole release, the version answer is the release's; any other flash, the device's own.
#include "sim/BootLoader.h"

#include "testsupport/ModelReports.h"

#include "device/Protocol.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using sim::BootLoader;
using testsupport::CommandReport;

std::uint16_t ReportedVersion(BootLoader& loader) {
    const auto answer = loader.Receive(CommandReport(BootLoader::kCmdReadVersion).data());
    EXPECT_TRUE(answer.has_value());
    return answer ? static_cast<std::uint16_t>((*answer)[4] << 8 | (*answer)[5]) : 0;
}

// Erases and programs one block with `bytes`.
void Program(BootLoader& loader, unsigned block, const std::uint8_t* bytes) {
    loader.Receive(CommandReport(BootLoader::kCmdRomErase, tarvex::BlockAddress(block),
                                 static_cast<std::uint8_t>(block))
                       .data());
    for (unsigned p = 0; p < tarvex::PACKETS_PER_BLOCK; ++p)
        loader.Receive(bytes + p * tarvex::PACKET_SIZE);
    loader.Receive(CommandReport(BootLoader::kCmdRomWrite).data());
}

sim::Faults KnowingTheRelease() {
    sim::Faults faults;
    faults.version = 0x0122;
    faults.releaseImage = tarvex::FIRMWARE_IMAGE;
    faults.releaseSize = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    faults.releaseVersion = 0x0123;
    return faults;
}

TEST(ReleaseVersion, ReportedOnlyWhileTheFlashHoldsTheWholeRelease) {
    BootLoader loader;
    loader.Apply(KnowingTheRelease());
    EXPECT_EQ(ReportedVersion(loader), 0x0122);

    // Block by block: the last block written makes the difference.
    for (unsigned block = 0; block < tarvex::BLOCK_COUNT; ++block) {
        EXPECT_EQ(ReportedVersion(loader), 0x0122) << "before block " << block;
        Program(loader, block, tarvex::FIRMWARE_IMAGE + block * tarvex::BLOCK_SIZE);
    }
    EXPECT_EQ(ReportedVersion(loader), 0x0123);

    // One block of something else, and the release is no longer there; back, and it is.
    std::uint8_t other[tarvex::BLOCK_SIZE];
    std::memcpy(other, tarvex::FIRMWARE_IMAGE + 7 * tarvex::BLOCK_SIZE, sizeof other);
    other[100] ^= 0xFF;
    Program(loader, 7, other);
    EXPECT_EQ(ReportedVersion(loader), 0x0122);
    Program(loader, 7, tarvex::FIRMWARE_IMAGE + 7 * tarvex::BLOCK_SIZE);
    EXPECT_EQ(ReportedVersion(loader), 0x0123);
}

TEST(ReleaseVersion, ADeviceWithoutAReleaseReportsItsOwnVersionWhateverItHolds) {
    BootLoader loader;
    sim::Faults faults = KnowingTheRelease();
    faults.releaseImage = nullptr;
    loader.Apply(faults);
    for (unsigned block = 0; block < tarvex::BLOCK_COUNT; ++block)
        Program(loader, block, tarvex::FIRMWARE_IMAGE + block * tarvex::BLOCK_SIZE);
    EXPECT_EQ(ReportedVersion(loader), 0x0122);
}

} // namespace
