// SPDX-License-Identifier: MIT
// Reports as the device takes them (the 64 data bytes, report id dropped), to compare with
// what the device logged.
#pragma once

#include "sim/uhid/UhidDevice.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace guest {

// A command: the header A5 <code> 5A <~code>, then the bytes the test names, zeros after.
inline sim::uhid::Report Command(std::uint8_t code, const std::vector<std::uint8_t>& rest = {}) {
    sim::uhid::Report r;
    const std::uint8_t header[] = {0xA5, code, 0x5A, static_cast<std::uint8_t>(~code)};
    std::memcpy(r.data, header, sizeof header);
    std::memcpy(r.data + sizeof header, rest.data(), rest.size());
    return r;
}

inline bool IsCommand(const sim::uhid::Report& r, std::uint8_t code) {
    return r.data[0] == 0xA5 && r.data[1] == code && r.data[2] == 0x5A &&
           r.data[3] == static_cast<std::uint8_t>(~code);
}

inline bool Same(const sim::uhid::Report& a, const sim::uhid::Report& b) {
    return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

} // namespace guest
