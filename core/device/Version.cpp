// SPDX-License-Identifier: MIT
#include "device/Version.h"

#include <cstdio>

namespace tarvex {

std::string FormatVersion(std::uint16_t version) {
    char text[16];
    // Only the minor is padded, so 0x0A05 gives "VA.05"; the longest text, "VFF.FF", fits easily.
    std::snprintf(text, sizeof text, "V%X.%02X", static_cast<unsigned>(version >> 8),
                  static_cast<unsigned>(version & 0xFF));
    return text;
}

} // namespace tarvex
