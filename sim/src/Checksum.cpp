// SPDX-License-Identifier: MIT
#include "sim/Checksum.h"

#include <array>

namespace sim {
namespace {

// Computes a reflected CRC-32 one byte at a time, using a table built at compile time.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (kPolynomial ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

} // namespace

std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // Undoes the final inversion of the previous call, so feeding a result back in continues the
    // checksum over the next block. A start of 0 becomes 0xFFFFFFFF, and empty input returns crc
    // unchanged.
    std::uint32_t c = ~crc;
    for (const std::uint8_t byte : bytes)
        c = kTable[(c ^ byte) & 0xFFu] ^ (c >> 8);
    return ~c;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    return Crc32Update(0u, bytes);
}

} // namespace sim
