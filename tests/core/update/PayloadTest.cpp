// SPDX-License-Identifier: MIT
// The built-in release is a matched set: the checksum table holds what the device model reports
// for each block of the image once programmed, and the version reads V1.23.
#include "update/Payload.h"

#include "device/Version.h"
#include "sim/Checksum.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvex;

TEST(Payload, ChecksumTableMatchesTheImage) {
    for (std::uint32_t block = 0; block < BLOCK_COUNT; ++block)
        EXPECT_EQ(sim::Crc32(FIRMWARE_IMAGE + block * BLOCK_SIZE, BLOCK_SIZE),
                  EXPECTED_CHECKSUMS[block])
            << "block " << block;
}

TEST(Payload, ReleaseVersion) {
    EXPECT_EQ(FILE_VERSION, 0x0123);
    EXPECT_EQ(FormatVersion(FILE_VERSION), "V1.23");
    const Release release = BuiltInRelease();
    EXPECT_EQ(release.image, FIRMWARE_IMAGE);
    EXPECT_EQ(release.checksums, EXPECTED_CHECKSUMS);
    EXPECT_EQ(release.version, FILE_VERSION);
}

} // namespace
