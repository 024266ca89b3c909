// SPDX-License-Identifier: MIT
// The device's command protocol: its identity, the flash geometry, the five commands, and the
// layout of the 65-byte reports that carry them. Byte 0 of every report is the report id, 0x00
// in both directions (the device's reports are unnumbered); bytes 1-64 are the report data.
//
// The builders write only the bytes their report sets. The link's output buffer is never
// cleared, so every other byte goes out with what earlier reports left there; the device takes
// no meaning from those carried-over bytes.
#pragma once

#include "hid/HidPort.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvex {

using hid::Report;
using hid::REPORT_SIZE;

// Device identity, compared with a HID interface's ids.
constexpr std::uint16_t DEVICE_VENDOR_ID = 0x0483;
constexpr std::uint16_t DEVICE_PRODUCT_ID = 0xDF66;

// Application flash geometry and the payload's cut into packets. The release's build reads
// BLOCK_SIZE and BLOCK_COUNT from here (update/Payload.cmake).
constexpr std::uint32_t APP_FLASH_BASE = 0x08002000;
constexpr std::uint32_t BLOCK_SIZE = 1024;
constexpr std::uint32_t BLOCK_COUNT = 35;
constexpr std::uint32_t PACKET_SIZE = 64;
constexpr std::uint32_t PACKETS_PER_BLOCK = BLOCK_SIZE / PACKET_SIZE;

// The bytes of one block, and of one data packet cut from it.
using BlockBytes = std::span<const std::uint8_t, BLOCK_SIZE>;
using PacketBytes = std::span<const std::uint8_t, PACKET_SIZE>;

// Packet n (from 0, below PACKETS_PER_BLOCK) of a block.
constexpr PacketBytes PacketOf(BlockBytes block, std::uint32_t n) {
    return block.subspan(std::size_t{PACKET_SIZE} * n).first<PACKET_SIZE>();
}

constexpr std::uint8_t CMD_READ_VERSION = 0xE1;
constexpr std::uint8_t CMD_KEEP_ALIVE = 0xE2;
constexpr std::uint8_t CMD_ROM_ERASE = 0xE3;
constexpr std::uint8_t CMD_ROM_WRITE = 0xE4;
constexpr std::uint8_t CMD_READ_CHECKSUM = 0xE5;

// The longest wait for an answer: longer than the slowest block erase a device may take.
// A read that runs out counts as a failed read.
constexpr std::chrono::milliseconds REPORT_READ_TIMEOUT{2000};
// After a read has run out, how long the link waits for that answer before its next command
// whose answer it reads; an answer later than this is taken never to come.
constexpr std::chrono::milliseconds LATE_ANSWER_WAIT = REPORT_READ_TIMEOUT;

// Whether the device answers a command: every one but the keep-alive.
constexpr bool IsAnswered(std::uint8_t command) {
    return command != CMD_KEEP_ALIVE;
}

// Bytes 1-4 of a command report read as one little-endian word: A5 <code> 5A <~code>,
// 0x1E5AE1A5 for CMD_READ_VERSION.
constexpr std::uint32_t CommandHeader(std::uint8_t command) {
    return 0xA5u | (std::uint32_t{command} << 8) | (0x5Au << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(~command)} << 24);
}

// Device address of a block.
constexpr std::uint32_t BlockAddress(std::uint32_t block) {
    return APP_FLASH_BASE + BLOCK_SIZE * block;
}

// Command report without parameters: sets bytes 0-4 (report id and header).
void BuildCommandReport(Report& report, std::uint8_t command);
// Command report with an address (bytes 5-8, least significant first) and a block index or
// block count (byte 9): sets bytes 0-9. For CMD_ROM_ERASE and CMD_READ_CHECKSUM.
void BuildAddressedCommandReport(Report& report, std::uint8_t command, std::uint32_t address,
                                 std::uint8_t param);
// Data packet: bytes 1-64 from the packet's image bytes. Byte 0 keeps the 0x00 that the
// block's erase report put there.
void BuildDataPacket(Report& report, PacketBytes packet);

// Answer fields of an input report.
// The device version of a version answer: byte 5 (major) * 256 + byte 6 (minor).
std::uint16_t AnswerVersion(const Report& report);
// The mode byte of a version answer: byte 7.
std::uint8_t AnswerModeByte(const Report& report);
// The checksum of a checksum answer: bytes 5-8, least significant first.
std::uint32_t AnswerChecksum(const Report& report);

} // namespace tarvex
