// SPDX-License-Identifier: MIT
// Reports as the boot loader model receives them (its 64 data bytes, no report id), for the
// tests that drive the model directly. Header only; a test that uses it links tarvex_sim_model.
#pragma once

#include "sim/BootLoader.h"

#include <cstdint>

namespace testsupport {

// A command report: its header A5 <code> 5A <~code>, an address in data bytes 4-7 (LSB first)
// and a parameter in byte 8, as the erase and checksum requests carry a block index or count.
inline sim::BootLoader::Report CommandReport(std::uint8_t code, std::uint32_t address = 0,
                                             std::uint8_t param = 0) {
    sim::BootLoader::Report data{};
    data[0] = 0xA5;
    data[1] = code;
    data[2] = 0x5A;
    data[3] = static_cast<std::uint8_t>(~code);
    for (int i = 0; i < 4; ++i)
        data[4 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    data[8] = param;
    return data;
}

} // namespace testsupport
