// SPDX-License-Identifier: MIT
// How a version number is shown: the major (high byte) in hex, a point, the minor (low byte) in
// two hex digits, so 0x0123 reads "V1.23" and 0x1A05 "V1A.05". The one place that says so.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

std::string FormatVersion(std::uint16_t version);

} // namespace tarvex
