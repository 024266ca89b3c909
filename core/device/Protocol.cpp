// SPDX-License-Identifier: MIT
#include "device/Protocol.h"

#include <algorithm>

namespace tarvex {

void BuildCommandReport(Report& report, std::uint8_t command) {
    const std::uint32_t header = CommandHeader(command);
    report[0] = 0x00;
    // Shifting fixes the byte order whatever the host's: 0x1E5AE1A5 goes out as A5 E1 5A 1E.
    for (int i = 0; i < 4; ++i)
        report[1 + i] = static_cast<std::uint8_t>(header >> (8 * i));
}

void BuildAddressedCommandReport(Report& report, std::uint8_t command, std::uint32_t address,
                                 std::uint8_t param) {
    BuildCommandReport(report, command);
    // The same order for the address: 0x08002000 fills bytes 5-8 with 00 20 00 08.
    for (int i = 0; i < 4; ++i)
        report[5 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    report[9] = param;
}

void BuildDataPacket(Report& report, PacketBytes packet) {
    static_assert(1 + PacketBytes::extent <= REPORT_SIZE, "a packet fits behind the report id");
    std::copy(packet.begin(), packet.end(), report.begin() + 1);
}

std::uint16_t AnswerVersion(const Report& report) {
    // The sum is computed as int and peaks at 255 * 256 + 255 = 65535, so the cast loses nothing;
    // bytes 01 22 give 0x0122.
    return static_cast<std::uint16_t>(report[5] * 256 + report[6]);
}

std::uint8_t AnswerModeByte(const Report& report) {
    return report[7];
}

std::uint32_t AnswerChecksum(const Report& report) {
    // Each byte is widened before its shift: as a promoted int, one of 0x80 or more would reach
    // the sign bit at 24.
    return std::uint32_t{report[5]} | (std::uint32_t{report[6]} << 8) |
           (std::uint32_t{report[7]} << 16) | (std::uint32_t{report[8]} << 24);
}

} // namespace tarvex
