// SPDX-License-Identifier: MIT
// The firmware release built into the program: the image, the checksum that the device must
// report for each of its blocks once programmed, and the release's version. They are generated
// at build time from the matched set of files in firmware/release/ and never change at run time.
#pragma once

#include "device/Protocol.h"
#include "firmware/Release.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvex {

constexpr std::size_t IMAGE_SIZE = std::size_t{BLOCK_COUNT} * BLOCK_SIZE;

// BLOCK_COUNT blocks of BLOCK_SIZE bytes, sent to the device exactly as stored.
extern const std::uint8_t FIRMWARE_IMAGE[IMAGE_SIZE];
// Entry n: what the device reports for block n alone after it has been programmed.
extern const std::uint32_t EXPECTED_CHECKSUMS[BLOCK_COUNT];

// A release as the update takes it. The views' sizes are part of their types: a release
// always has the whole image and a checksum for every block. The bytes must outlive it.
struct Release {
    std::span<const std::uint8_t, IMAGE_SIZE> image;
    std::span<const std::uint32_t, BLOCK_COUNT> checksums;
    std::uint16_t version;

    // Block n of the image, n below BLOCK_COUNT.
    BlockBytes Block(std::uint32_t n) const {
        assert(n < BLOCK_COUNT);
        return image.subspan(std::size_t{BLOCK_SIZE} * n).first<BLOCK_SIZE>();
    }
};

inline Release BuiltInRelease() {
    return Release{FIRMWARE_IMAGE, EXPECTED_CHECKSUMS, FILE_VERSION};
}

} // namespace tarvex
