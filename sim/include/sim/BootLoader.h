// SPDX-License-Identifier: MIT
// A model of the device's boot loader, as its USB side sees the updater's reports.
//
// Receive() takes the 64 data bytes of one output report (the report id already dropped, as
// the device receives it) and returns the answer, if that report gets one. The model holds no
// transport, clock or lock: the simulated HID bus and the kernel uhid bridge each carry it to
// their own transport and guard it there.
//
// A command report starts with the header A5 <code> 5A <~code>; a report outside a data phase
// whose first four bytes are not such a header, or whose code is unknown, is ignored.
//
//   E1 version       answered: version high byte, low byte and mode byte in data bytes 4-6;
//                    the version is the known release's once the flash holds it (Faults)
//   E2 keep-alive    not answered
//   E3 erase         data bytes 4-7: block address, LSB first; byte 8: block index (not used:
//                    the address names the block). The block is erased to 0xFF, and the next
//                    16 reports, whatever they hold, are its 1,024 bytes of data (also when
//                    the address lies outside the flash; then nothing is erased). Answered.
//   E4 program       programs the block of the last erase with those 1,024 bytes and ends
//                    that erase. Answered.
//   E5 checksum      data bytes 4-7: start address; byte 8: number of 1,024-byte blocks.
//                    Answered with the CRC-32 of those flash bytes (sim/Checksum.h), LSB first
//                    in data bytes 4-7; a range reaching past the flash covers only its part
//                    inside the flash.
//
// Answer conventions (the updater reads only what the list above places): every answer
// echoes the command's four header bytes in data bytes 0-3; erase and program put a status
// in data byte 4 (0 done, 1 address outside the flash or nothing to program); all other
// answer bytes are 0. Data packets are never answered.
#pragma once

#include "sim/Faults.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

class BootLoader {
public:
    static constexpr std::size_t kReportSize = 64;
    static constexpr std::uint32_t kFlashBase = 0x08002000u;
    static constexpr std::size_t kBlockSize = 1024;
    static constexpr std::size_t kFlashBlocks = 64;
    static constexpr std::size_t kFlashSize = kBlockSize * kFlashBlocks;
    static constexpr unsigned kPacketsPerBlock = kBlockSize / kReportSize;

    static constexpr std::uint8_t kCmdReadVersion = 0xE1;
    static constexpr std::uint8_t kCmdKeepAlive = 0xE2;
    static constexpr std::uint8_t kCmdRomErase = 0xE3;
    static constexpr std::uint8_t kCmdRomWrite = 0xE4;
    static constexpr std::uint8_t kCmdReadChecksum = 0xE5;

    static constexpr std::uint8_t kStatusDone = 0x00;
    static constexpr std::uint8_t kStatusRefused = 0x01;

    using Report = std::array<std::uint8_t, kReportSize>;
    // The data bytes of a report that reaches the device.
    using ReportData = std::span<const std::uint8_t, kReportSize>;

    BootLoader();

    // Identity and the checksum fault; the transport faults are the transport's business.
    void Apply(const Faults& faults);

    // The device powered up again, as when it is plugged back in: an erase whose data was being
    // collected is forgotten; the flash keeps what was programmed.
    void PowerUp();

    // Whether the device refuses this report, the request named by Faults::refused; asked by
    // the transport before Receive, which a refused report never reaches. A refused report
    // changes nothing, except that a refused data packet ends its block's erase: the block's
    // data can no longer be whole, and the reports that follow are commands again.
    bool Refuses(ReportData data);
    // Whether the device goes away once it has taken this report, the request named by
    // Faults::unplugAfter; asked by the transport before Receive.
    bool GoesAwayAfter(ReportData data) const;

    // One output report's 64 data bytes; the answer when the report gets one.
    std::optional<Report> Receive(ReportData data);

    // size bytes from a device address; bytes outside the flash read as 0xFF.
    std::vector<std::uint8_t> ReadFlash(std::uint32_t address, std::size_t size) const;
    // The true checksum of count blocks from address, as an honest device reports it.
    std::uint32_t Checksum(std::uint32_t address, unsigned count) const;

    // Block of the erase whose data is being collected or awaits programming; -1 when none
    // (also after an erase of an address outside the flash, whose 16 reports are still data).
    int PendingBlock() const { return m_pendingBlock; }
    unsigned Erases() const { return m_erases; }
    unsigned Programs() const { return m_programs; }

private:
    // What a report asks for and of which block; None for a report that is no such request.
    RequestOfBlock RequestOf(ReportData data) const;
    // Whether the report is the request `named`: its kind, its block and, for data, its packet.
    bool IsRequest(ReportData data, const RequestOfBlock& named) const;
    std::optional<Report> Command(ReportData data);
    Report Erase(ReportData data);
    // Forgets the erase whose data was being collected or awaited programming.
    void EndErase();
    Report Program(ReportData data);
    Report ReportChecksum(ReportData data) const;
    static Report Answer(ReportData command);
    // The version the device reports: the known release's while the flash holds it.
    std::uint16_t ReportedVersion() const;
    // Block number of a device address that starts a block inside the flash; -1 otherwise.
    static int BlockAt(std::uint32_t address);

    std::vector<std::uint8_t> m_flash;
    std::array<std::uint8_t, kBlockSize> m_blockData{};
    bool m_dataPhase = false;
    int m_pendingBlock = -1;
    unsigned m_packets = 0;
    std::uint16_t m_version = 0;
    std::span<const std::uint8_t> m_releaseImage; // at most the flash's size
    std::uint16_t m_releaseVersion = 0;
    std::uint8_t m_modeByte = 0;
    int m_wrongChecksumBlock = -1;
    RequestOfBlock m_refused;
    RequestOfBlock m_unplugAfter;
    unsigned m_erases = 0;
    unsigned m_programs = 0;
};

} // namespace sim
