// SPDX-License-Identifier: MIT
#include "sim/Checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Checks sim::Crc32 against fixed values and against zlib, and that sim::Crc32Update resumes from
// a finished CRC; Bytes only views the text without copying it, so the characters must outlive the
// span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Checksum, KnownValues) {
    struct Case {
        const char* text;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::Crc32(Bytes(c.text)), c.crc) << '"' << c.text << '"';
}

TEST(Checksum, AgreesWithZlibOnBlocks) {
    // The fixed seed gives the same bytes on every run, so a mismatch can be reproduced.
    std::mt19937 random(1234);
    std::vector<std::uint8_t> data(35 * 1024);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t size : {std::size_t{1}, std::size_t{1024}, data.size()}) {
        // The inner call with Z_NULL yields zlib's starting value; the cast narrows uLong, which
        // can be 64 bits wide.
        const auto reference = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(size)));
        EXPECT_EQ(sim::Crc32(std::span(data).first(size)), reference) << size << " bytes";
    }
}

TEST(Checksum, ContinuesOverPieces) {
    const auto text = Bytes("123456789");
    // This is the finished CRC of "1234"; continuing with "56789" must equal the one-pass result.
    const std::uint32_t head = sim::Crc32(text.first(4));
    EXPECT_EQ(sim::Crc32Update(head, text.subspan(4)), 0xCBF43926u);
}

} // namespace
