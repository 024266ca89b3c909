// SPDX-License-Identifier: MIT
// The simulated device's version once an update has put a release on it: while its flash holds
// the whole release, the version answer is the release's; any other flash, the device's own.
#include "sim/BootLoader.h"

#include "testsupport/ModelReports.h"

#include "device/Protocol.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using sim::BootLoader;
using testsupport::CommandReport;

const tarvex::Release& Release() {
    static const tarvex::Release release = tarvex::BuiltInRelease();
    return release;
}

std::uint16_t ReportedVersion(BootLoader& loader) {
    const auto answer = loader.Receive(CommandReport(BootLoader::kCmdReadVersion));
    EXPECT_TRUE(answer.has_value());
    return answer ? static_cast<std::uint16_t>((*answer)[4] << 8 | (*answer)[5]) : 0;
}

// Erases and programs one block with `bytes`.
void Program(BootLoader& loader, unsigned block, tarvex::BlockBytes bytes) {
    loader.Receive(CommandReport(BootLoader::kCmdRomErase, tarvex::BlockAddress(block),
                                 static_cast<std::uint8_t>(block)));
    for (unsigned p = 0; p < tarvex::PACKETS_PER_BLOCK; ++p)
        loader.Receive(tarvex::PacketOf(bytes, p));
    loader.Receive(CommandReport(BootLoader::kCmdRomWrite));
}

sim::Faults KnowingTheRelease() {
    sim::Faults faults;
    faults.version = 0x0122;
    faults.releaseImage = Release().image;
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
        Program(loader, block, Release().Block(block));
    }
    EXPECT_EQ(ReportedVersion(loader), 0x0123);

    // One block of something else, and the release is no longer there; back, and it is.
    std::array<std::uint8_t, tarvex::BLOCK_SIZE> other;
    std::ranges::copy(Release().Block(7), other.begin());
    other[100] ^= 0xFF;
    Program(loader, 7, other);
    EXPECT_EQ(ReportedVersion(loader), 0x0122);
    Program(loader, 7, Release().Block(7));
    EXPECT_EQ(ReportedVersion(loader), 0x0123);
}

TEST(ReleaseVersion, ADeviceWithoutAReleaseReportsItsOwnVersionWhateverItHolds) {
    BootLoader loader;
    sim::Faults faults = KnowingTheRelease();
    faults.releaseImage = {};
    loader.Apply(faults);
    for (unsigned block = 0; block < tarvex::BLOCK_COUNT; ++block)
        Program(loader, block, Release().Block(block));
    EXPECT_EQ(ReportedVersion(loader), 0x0122);
}

} // namespace
