// SPDX-License-Identifier: MIT
// The simulated boot loader's checksum function.
//
// The device reports, for a range of its application flash, the CRC-32 of those bytes in
// address order: the IEEE 802.3 polynomial as zlib's crc32() computes it (reflected
// polynomial 0xEDB88320, initial value 0xFFFFFFFF, result complemented). "123456789" gives
// 0xCBF43926. The updater itself never computes it: it only compares what the device reports
// with the table shipped beside the image, and the release tool makes that table with this
// same function.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

// CRC-32 of the bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// Continues a CRC-32 over more bytes: Crc32Update(Crc32(a), b) == Crc32(a followed by b).
std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

} // namespace sim
