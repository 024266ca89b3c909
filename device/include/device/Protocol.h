// The device's command protocol: the flash geometry, the five commands, and the layout of the
// 65-byte reports that carry them. Byte 0 of every report is the report id, 0x00 in both
// directions (the device's reports are unnumbered); bytes 1-64 are the report data.
//
// The builders write only the bytes their report sets. The dialog's output buffer is never
// cleared, so every other byte goes out with what earlier reports left there; the device takes
// no meaning from those carried-over bytes.
#pragma once

#include "framework/Types.h"

// Device identity, compared with a HID interface's attributes.
constexpr WORD DEVICE_VENDOR_ID = 0x0483;
constexpr WORD DEVICE_PRODUCT_ID = 0xDF66;

// Application flash geometry and the payload's cut into chunks and packets.
constexpr DWORD APP_FLASH_BASE = 0x08002000;
constexpr DWORD BLOCK_SIZE = 1024;
constexpr DWORD BLOCK_COUNT = 35;
constexpr DWORD CHUNK_SIZE = 256;
constexpr DWORD PACKET_SIZE = 64;
constexpr DWORD PACKETS_PER_BLOCK = BLOCK_SIZE / PACKET_SIZE;

// A whole report: the id byte and 64 data bytes.
constexpr DWORD REPORT_SIZE = 65;

constexpr BYTE CMD_READ_VERSION = 0xE1;
constexpr BYTE CMD_KEEP_ALIVE = 0xE2;
constexpr BYTE CMD_ROM_ERASE = 0xE3;
constexpr BYTE CMD_ROM_WRITE = 0xE4;
constexpr BYTE CMD_READ_CHECKSUM = 0xE5;

// The longest wait for an answer: longer than the slowest block erase a device may take.
// A read that runs out counts as a failed read.
constexpr DWORD REPORT_READ_TIMEOUT_MS = 2000;

// Bytes 1-4 of a command report read as one little-endian word: A5 <code> 5A <~code>,
// 0x1E5AE1A5 for CMD_READ_VERSION.
constexpr DWORD CommandHeader(BYTE nCommand) {
    return 0xA5u | (DWORD{nCommand} << 8) | (0x5Au << 16) |
           (DWORD{static_cast<BYTE>(~nCommand)} << 24);
}

// Whether the device answers the command with an input report (all but the keep-alive).
constexpr bool CommandHasAnswer(BYTE nCommand) {
    return nCommand != CMD_KEEP_ALIVE;
}

// Device address of block nBlock.
constexpr DWORD BlockAddress(DWORD nBlock) {
    return APP_FLASH_BASE + BLOCK_SIZE * nBlock;
}

// Command report without parameters: sets bytes 0-4 (report id and header).
void BuildCommandReport(BYTE* pReport, BYTE nCommand);
// Command report with an address (bytes 5-8, least significant first) and a block index or
// block count (byte 9): sets bytes 0-9. For CMD_ROM_ERASE and CMD_READ_CHECKSUM.
void BuildAddressedCommandReport(BYTE* pReport, BYTE nCommand, DWORD dwAddress, BYTE nParam);
// Data packet: bytes 1-64 from PACKET_SIZE image bytes. Byte 0 keeps the 0x00 that the
// block's erase report put there.
void BuildDataPacket(BYTE* pReport, const BYTE* pData);

// Answer fields of an input report.
// The device version of a version answer: byte 5 (major) * 256 + byte 6 (minor).
WORD AnswerVersion(const BYTE* pReport);
// The mode byte of a version answer: byte 7.
BYTE AnswerModeByte(const BYTE* pReport);
// The checksum of a checksum answer: bytes 5-8, least significant first.
DWORD AnswerChecksum(const BYTE* pReport);
