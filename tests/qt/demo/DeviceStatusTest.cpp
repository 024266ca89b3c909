// SPDX-License-Identifier: MIT
// The control window's reading of the device: the flash compared with the image block by
// block, and the bus's traffic sorted into the tally it shows.
#include "simdemo/DeviceStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace simdemo;

namespace {

// Small blocks keep the test image at 64 bytes and the spoiled offsets easy to read.
constexpr std::size_t BLOCK = 16;

TEST(BlocksHoldingImage, CountsEveryBlockThatMatchesInPlace) {
    std::vector<std::uint8_t> image(4 * BLOCK);
    // Stepping by the odd number 7 gives 64 different byte values; blocks 0 to 3 start with 1,
    // 113, 225 and 81, so a block compared at the wrong place cannot match.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    struct Case {
        const char* what;
        std::vector<std::size_t> spoiled; // byte offsets changed in the flash
        std::size_t flashSize;
        unsigned expected;
    };
    const Case cases[] = {
        {"whole image", {}, 4 * BLOCK, 4},
        {"first byte of block 0 and last of block 3", {0, 4 * BLOCK - 1}, 4 * BLOCK, 2},
        {"a byte in each block", {3, BLOCK + 3, 2 * BLOCK + 3, 3 * BLOCK + 3}, 4 * BLOCK, 0},
        {"flash shorter than the image", {}, 3 * BLOCK + 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // flashSize must not exceed the image's size. In the short case 53 bytes are copied: three
        // whole blocks count, and the 5 matching bytes of the fourth do not.
        std::vector<std::uint8_t> flash(image.begin(), image.begin() + c.flashSize);
        // Flipping all bits guarantees a changed byte. Offsets 0 and 63 spoil blocks 0 and 3,
        // which leaves 2 of the 4.
        for (std::size_t at : c.spoiled)
            flash[at] ^= 0xFF;
        EXPECT_EQ(BlocksHoldingImage(flash, image, BLOCK), c.expected);
    }
}

// Builds a log entry whose first bytes are head, starting at index 0, so a command stands at index
// 2. An empty head leaves the bytes as initialised.
sim::Transfer Report(sim::Direction direction, bool ok, std::vector<std::uint8_t> head) {
    sim::Transfer t{direction, 1, 1, ok, {}};
    std::copy(head.begin(), head.end(), t.bytes.begin());
    return t;
}

TEST(TrafficTally, SortsWritesReadsKeepAlivesAndFailures) {
    TrafficTally tally;
    tally.Add(Report(sim::Direction::Write, true, {0, 0xA5, 0xE1, 0x5A, 0x1E}));  // version
    tally.Add(Report(sim::Direction::Write, true, {0, 0xA5, 0xE2, 0x5A, 0x1D}));  // keep-alive
    // Differs from the keep-alive above only in its last byte, 0x1C for 0x1D, so the command byte
    // alone must not decide.
    tally.Add(Report(sim::Direction::Write, true, {0, 0xA5, 0xE2, 0x5A, 0x1C}));  // data
    tally.Add(Report(sim::Direction::Write, false, {0, 0xA5, 0xE2, 0x5A, 0x1D})); // refused
    tally.Add(Report(sim::Direction::Read, true, {0, 0xA5, 0xE1, 0x5A, 0x1E}));   // answer
    tally.Add(Report(sim::Direction::Read, false, {}));                           // ran out
    // Each of the six transfers lands in one count, 2 + 1 + 1 + 2: a keep-alive is not also a
    // written report, and a refused one is only a failure.
    EXPECT_EQ(tally.written, 2u);
    EXPECT_EQ(tally.keepAlives, 1u);
    EXPECT_EQ(tally.read, 1u);
    EXPECT_EQ(tally.failed, 2u);
}

} // namespace
