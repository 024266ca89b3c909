// SPDX-License-Identifier: MIT
// The firmware release built into the program: the image, the checksum that the device must
// report for each of its blocks once programmed, and the release's version. They are generated
// at build time from the matched set of files in firmware/release/ and never change at run time.
#pragma once

#include "device/Protocol.h"
#include "firmware/Release.h"

#include <cstdint>

namespace tarvex {

// BLOCK_COUNT blocks of BLOCK_SIZE bytes, sent to the device exactly as stored.
extern const std::uint8_t FIRMWARE_IMAGE[BLOCK_COUNT * BLOCK_SIZE];
// Entry n: what the device reports for block n alone after it has been programmed.
extern const std::uint32_t EXPECTED_CHECKSUMS[BLOCK_COUNT];

// A release as the update takes it.
struct Release {
    const std::uint8_t* image;      // BLOCK_COUNT * BLOCK_SIZE bytes
    const std::uint32_t* checksums; // BLOCK_COUNT entries
    std::uint16_t version;
};

inline Release BuiltInRelease() {
    return Release{FIRMWARE_IMAGE, EXPECTED_CHECKSUMS, FILE_VERSION};
}

} // namespace tarvex
