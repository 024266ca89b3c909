// SPDX-License-Identifier: MIT
#include "sim/BootLoader.h"

#include "sim/Checksum.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Each byte is widened before its shift, since p[3] << 24 on a promoted int could reach the sign
// bit. Bytes 00 24 00 08 give 0x08002400.
std::uint32_t ReadLe32(std::span<const std::uint8_t, 4> p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteLe32(std::span<std::uint8_t, 4> p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

BootLoader::BootLoader() : m_flash(kFlashSize, 0xFF) {
    Apply(Faults{});
}

// Replaces identity and faults only: the flash, an erase in progress and the counters stay as they
// are.
void BootLoader::Apply(const Faults& faults) {
    m_version = faults.version;
    // Cut to the flash size so that the comparison in ReportedVersion cannot run past m_flash.
    // This is a view, not a copy.
    m_releaseImage = faults.releaseImage.first(std::min(faults.releaseImage.size(), kFlashSize));
    m_releaseVersion = faults.releaseVersion;
    m_modeByte = faults.modeByte;
    m_wrongChecksumBlock = faults.wrongChecksumBlock;
    m_refused = faults.refused;
    m_unplugAfter = faults.unplugAfter;
}

void BootLoader::PowerUp() {
    EndErase();
}

void BootLoader::EndErase() {
    m_dataPhase = false;
    m_pendingBlock = -1;
    m_packets = 0;
}

// Classifies a report from the current state without changing it. It must run before Receive,
// because m_packets is then still the index of the packet about to be stored.
RequestOfBlock BootLoader::RequestOf(ReportData data) const {
    RequestOfBlock request;
    if (m_dataPhase && m_packets < kPacketsPerBlock) {
        if (m_pendingBlock < 0) return request; // data for an address outside the flash
        request.kind = BlockRequest::DataPacket;
        request.block = static_cast<unsigned>(m_pendingBlock);
        request.packet = m_packets;
        return request;
    }
    const std::uint8_t code = data[1];
    // ~code is computed as an int, so it needs the cast back to a byte: code E3 must be followed
    // by 5A 1C.
    if (data[0] != 0xA5 || data[2] != 0x5A || data[3] != static_cast<std::uint8_t>(~code))
        return request;
    int block = -1;
    if (code == kCmdRomErase || code == kCmdReadChecksum) {
        // A checksum request is named by its start block alone, however many blocks it covers; a
        // start address inside a block names none.
        block = BlockAt(ReadLe32(data.subspan<4, 4>()));
        request.kind = code == kCmdRomErase ? BlockRequest::Erase : BlockRequest::Checksum;
    } else if (code == kCmdRomWrite) {
        block = m_pendingBlock;
        request.kind = BlockRequest::Program;
    }
    // Still -1 for the version request, the keep-alive, an address that starts no block, and a
    // program command with no erase pending. A fresh value also drops a kind set above.
    if (block < 0) return RequestOfBlock{};
    request.block = static_cast<unsigned>(block);
    return request;
}

bool BootLoader::IsRequest(ReportData data, const RequestOfBlock& named) const {
    // Without this test an unset fault (None, block 0) would equal the result for every report
    // that is no block request, and the version request would be refused.
    if (named.kind == BlockRequest::None) return false;
    const RequestOfBlock request = RequestOf(data);
    return request.kind == named.kind && request.block == named.block &&
           (request.kind != BlockRequest::DataPacket || request.packet == named.packet);
}

bool BootLoader::Refuses(ReportData data) {
    const bool refused = IsRequest(data, m_refused);
    // With the erase ended, a program command that still follows is answered with kStatusRefused.
    // Refusals of other kinds leave the state alone, so the same request could be sent again.
    if (refused && m_refused.kind == BlockRequest::DataPacket) EndErase();
    return refused;
}

bool BootLoader::GoesAwayAfter(ReportData data) const {
    return IsRequest(data, m_unplugAfter);
}

std::optional<BootLoader::Report> BootLoader::Receive(ReportData data) {
    // After an erase the next 16 reports are the block's data, whatever they hold: the
    // updater's data packets carry no header, and their first bytes may look like one.
    if (m_dataPhase && m_packets < kPacketsPerBlock) {
        // Packet 15 lands at offset 960 and fills the buffer exactly to 1,024. m_dataPhase stays
        // set after it, which is how Program knows that an erase is open.
        std::ranges::copy(data, m_blockData.begin() + m_packets * kReportSize);
        ++m_packets;
        return std::nullopt;
    }
    return Command(data);
}

std::optional<BootLoader::Report> BootLoader::Command(ReportData data) {
    const std::uint8_t code = data[1];
    if (data[0] != 0xA5 || data[2] != 0x5A || data[3] != static_cast<std::uint8_t>(~code))
        return std::nullopt;
    switch (code) {
    case kCmdReadVersion: {
        Report answer = Answer(data);
        const std::uint16_t version = ReportedVersion();
        answer[4] = static_cast<std::uint8_t>(version >> 8);
        answer[5] = static_cast<std::uint8_t>(version & 0xFF);
        answer[6] = m_modeByte;
        return answer;
    }
    case kCmdRomErase:
        return Erase(data);
    case kCmdRomWrite:
        return Program(data);
    case kCmdReadChecksum:
        return ReportChecksum(data);
    default: // the keep-alive and unknown codes get no answer
        return std::nullopt;
    }
}

BootLoader::Report BootLoader::Erase(ReportData data) {
    Report answer = Answer(data);
    const int block = BlockAt(ReadLe32(data.subspan<4, 4>()));
    ++m_erases;
    // Set before the address is judged, so that the 16 reports after a refused erase are swallowed
    // as data and not read as commands.
    m_dataPhase = true;
    m_packets = 0;
    m_pendingBlock = block;
    if (block < 0) {
        answer[4] = kStatusRefused;
        return answer;
    }
    std::fill_n(m_flash.begin() + static_cast<std::ptrdiff_t>(block * kBlockSize), kBlockSize,
                std::uint8_t{0xFF});
    m_blockData.fill(0xFF);
    answer[4] = kStatusDone;
    return answer;
}

// Receive passes no command on until all 16 packets are in, so an open erase here means a complete
// m_blockData. Until this copy the block reads as 0xFF in the flash.
BootLoader::Report BootLoader::Program(ReportData data) {
    Report answer = Answer(data);
    const bool open = m_dataPhase && m_pendingBlock >= 0;
    // Cleared on both paths, so a second program command without a new erase is refused.
    m_dataPhase = false;
    if (!open) {
        answer[4] = kStatusRefused;
        m_pendingBlock = -1;
        return answer;
    }
    std::ranges::copy(m_blockData,
                      m_flash.begin() + static_cast<std::ptrdiff_t>(m_pendingBlock * kBlockSize));
    m_pendingBlock = -1;
    m_packets = 0;
    ++m_programs;
    answer[4] = kStatusDone;
    return answer;
}

BootLoader::Report BootLoader::ReportChecksum(ReportData data) const {
    Report answer = Answer(data);
    const std::uint32_t address = ReadLe32(data.subspan<4, 4>());
    const unsigned count = data[8];
    std::uint32_t checksum = Checksum(address, count);
    if (m_wrongChecksumBlock >= 0) {
        // 64-bit sums keep a range near the top of the address space from wrapping. With
        // wrongChecksumBlock 2 (0x08002800), a request from 0x08002000 for 2 blocks ends just
        // before it and stays true; one for 3 blocks gets the complement.
        const std::uint64_t first = address;
        const std::uint64_t end = first + std::uint64_t{count} * kBlockSize;
        const std::uint64_t faulty = kFlashBase + std::uint64_t(m_wrongChecksumBlock) * kBlockSize;
        if (faulty >= first && faulty < end) checksum = ~checksum;
    }
    WriteLe32(std::span(answer).subspan<4, 4>(), checksum);
    return answer;
}

// Clips the range to the flash at both ends. Start 0x08001C00 with count 2 leaves 0x08002000 to
// 0x08002400, which is block 0 alone.
std::uint32_t BootLoader::Checksum(std::uint32_t address, unsigned count) const {
    const std::uint64_t flashEnd = std::uint64_t{kFlashBase} + kFlashSize;
    const std::uint64_t first = std::max<std::uint64_t>(address, kFlashBase);
    const std::uint64_t end = std::min<std::uint64_t>(
        std::uint64_t{address} + std::uint64_t{count} * kBlockSize, flashEnd);
    // Nothing of the range lies in the flash; leaving here also keeps end - first from wrapping
    // below zero.
    if (first >= end) return Crc32({});
    return Crc32(std::span(m_flash).subspan(static_cast<std::size_t>(first - kFlashBase),
                                            static_cast<std::size_t>(end - first)));
}

std::vector<std::uint8_t> BootLoader::ReadFlash(std::uint32_t address, std::size_t size) const {
    std::vector<std::uint8_t> bytes(size, 0xFF);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t at = std::uint64_t{address} + i;
        if (at >= kFlashBase && at < std::uint64_t{kFlashBase} + kFlashSize)
            bytes[i] = m_flash[static_cast<std::size_t>(at - kFlashBase)];
    }
    return bytes;
}

std::uint16_t BootLoader::ReportedVersion() const {
    // Compared afresh for each version answer, so the release version disappears once a byte under
    // the image differs. Flash beyond the image's end is not looked at.
    const bool holdsRelease =
        !m_releaseImage.empty() &&
        std::equal(m_releaseImage.begin(), m_releaseImage.end(), m_flash.begin());
    return holdsRelease ? m_releaseVersion : m_version;
}

BootLoader::Report BootLoader::Answer(ReportData command) {
    Report answer{};
    std::ranges::copy(command.first<4>(), answer.begin());
    return answer;
}

int BootLoader::BlockAt(std::uint32_t address) {
    // The lower bound is tested first because the unsigned subtraction would wrap below the base.
    // 0x08002400 gives block 1, 0x08002410 gives -1, and 0x08012000 would be block 64, so it gives
    // -1 too.
    if (address < kFlashBase || (address - kFlashBase) % kBlockSize != 0) return -1;
    const std::uint32_t block = (address - kFlashBase) / kBlockSize;
    return block < kFlashBlocks ? static_cast<int>(block) : -1;
}

} // namespace sim
