// SPDX-License-Identifier: MIT
// The built-in release is a matched set: the checksum table holds what the device model reports
// for each block of the image once programmed, and the version reads V1.23.
#include "update/Payload.h"

#include "device/Version.h"
#include "sim/Checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using namespace tarvex;

TEST(Payload, ChecksumTableMatchesTheImage) {
    const Release release = BuiltInRelease();
    for (std::uint32_t block = 0; block < BLOCK_COUNT; ++block)
        EXPECT_EQ(sim::Crc32(release.Block(block)), release.checksums[block]) << "block " << block;
}

// Block n and its packets are the image's bytes from n * BLOCK_SIZE on, in order, and together
// they cover the image once.
TEST(Payload, BlocksAndPacketsCutTheImageInOrder) {
    const Release release = BuiltInRelease();
    std::vector<std::uint8_t> joined;
    for (std::uint32_t block = 0; block < BLOCK_COUNT; ++block) {
        const BlockBytes bytes = release.Block(block);
        EXPECT_EQ(bytes.data(), FIRMWARE_IMAGE + std::size_t{BLOCK_SIZE} * block);
        for (std::uint32_t packet = 0; packet < PACKETS_PER_BLOCK; ++packet) {
            const PacketBytes cut = PacketOf(bytes, packet);
            joined.insert(joined.end(), cut.begin(), cut.end());
        }
    }
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), std::begin(FIRMWARE_IMAGE),
                           std::end(FIRMWARE_IMAGE)));
}

TEST(Payload, ReleaseVersion) {
    EXPECT_EQ(FILE_VERSION, 0x0123);
    EXPECT_EQ(FormatVersion(FILE_VERSION), "V1.23");
    const Release release = BuiltInRelease();
    EXPECT_EQ(release.image.data(), FIRMWARE_IMAGE);
    EXPECT_EQ(release.checksums.data(), EXPECTED_CHECKSUMS);
    EXPECT_EQ(release.version, FILE_VERSION);
}

} // namespace
