// SPDX-License-Identifier: MIT
// What the user reads once an honest device has taken the built-in release: the sum of the
// release's checksum table, and the confirmation that shows it, written out here as the user
// sees it rather than made by the program's own code.
#pragma once

#include "update/Payload.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

// The sum, modulo 2^32, of the first n entries of the release's checksum table.
inline std::uint32_t TableSum(std::uint32_t n = tarvex::BLOCK_COUNT) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += tarvex::EXPECTED_CHECKSUMS[i];
    return sum;
}

// The built-in release's version as the user reads it.
inline constexpr char BUILT_IN_RELEASE[] = "V1.23";

// The confirmation for a sum and the release's version as shown.
inline std::string ExpectedSuccessText(std::uint32_t sum = TableSum(),
                                       const char* release = BUILT_IN_RELEASE) {
    char text[128];
    std::snprintf(text, sizeof text, "Update and Verify OK!\nCheckSum:0x%08X\nRelease %s",
                  static_cast<unsigned>(sum), release);
    return text;
}

} // namespace testsupport
