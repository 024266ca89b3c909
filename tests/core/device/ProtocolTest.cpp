// SPDX-License-Identifier: MIT
#include "device/Protocol.h"

#include "sim/BootLoader.h"
#include "sim/Checksum.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace tarvex;
using Bytes = std::vector<std::uint8_t>;

// Both ends are included: Range(r, 1, 4) is four bytes. The tests ask for bytes up to 64, so a
// report must have at least 65.
Bytes Range(const Report& r, std::size_t first, std::size_t last) {
    return Bytes(r.begin() + first, r.begin() + last + 1);
}

// The shifted index keeps the pattern from repeating every 256 bytes, that is every four packets,
// so that a misplaced packet shows. With seed 7, byte 0 is 119 and byte 256 is 87; without the
// shift both would be 119.
Bytes PatternBlock(unsigned seed) {
    Bytes block(BLOCK_SIZE);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>((i * 31 + seed * 17) ^ (i >> 3));
    return block;
}

TEST(Protocol, CommandHeaders) {
    struct Case {
        std::uint8_t command;
        std::uint32_t word;
        Bytes wire;
    };
    // The word goes out low byte first: 0x1E5AE1A5 becomes A5 E1 5A 1E. Its upper half is the
    // complement of its lower half, 5A against A5 and 1E against E1.
    const Case cases[] = {
        {CMD_READ_VERSION, 0x1E5AE1A5, {0xA5, 0xE1, 0x5A, 0x1E}},
        {CMD_KEEP_ALIVE, 0x1D5AE2A5, {0xA5, 0xE2, 0x5A, 0x1D}},
        {CMD_ROM_ERASE, 0x1C5AE3A5, {0xA5, 0xE3, 0x5A, 0x1C}},
        {CMD_ROM_WRITE, 0x1B5AE4A5, {0xA5, 0xE4, 0x5A, 0x1B}},
        {CMD_READ_CHECKSUM, 0x1A5AE5A5, {0xA5, 0xE5, 0x5A, 0x1A}},
    };
    for (const Case& c : cases) {
        Report r;
        // The filler occurs in none of the expected bytes, so a byte the builder skipped can be
        // told from one it wrote.
        r.fill(0xCC);
        BuildCommandReport(r, c.command);
        EXPECT_EQ(CommandHeader(c.command), c.word) << std::hex << int(c.command);
        EXPECT_EQ(r[0], 0x00);
        EXPECT_EQ(Range(r, 1, 4), c.wire);
        // Bytes 5-64 are the command's to leave alone.
        EXPECT_EQ(Range(r, 5, 64), Bytes(60, 0xCC));
    }
}

TEST(Protocol, AddressedCommands) {
    struct Case {
        std::uint8_t command;
        std::uint32_t address;
        std::uint8_t param;
        Bytes wire; // bytes 1-9
    };
    // The address goes low byte first into bytes 5-8 and the parameter into byte 9. Block 34 lies
    // at 0x08002000 + 34 * 0x400 = 0x0800A800, sent as 00 A8 00 08, and the parameter 34 follows
    // as 0x22.
    const Case cases[] = {
        {CMD_ROM_ERASE, BlockAddress(0), 0, {0xA5, 0xE3, 0x5A, 0x1C, 0x00, 0x20, 0x00, 0x08, 0x00}},
        {CMD_ROM_ERASE,
         BlockAddress(34),
         34,
         {0xA5, 0xE3, 0x5A, 0x1C, 0x00, 0xA8, 0x00, 0x08, 0x22}},
        {CMD_READ_CHECKSUM,
         APP_FLASH_BASE,
         BLOCK_COUNT,
         {0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0x20, 0x00, 0x08, 0x23}},
        {CMD_READ_CHECKSUM,
         BlockAddress(1),
         1,
         {0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0x24, 0x00, 0x08, 0x01}},
    };
    for (const Case& c : cases) {
        Report r;
        r.fill(0xCC);
        BuildAddressedCommandReport(r, c.command, c.address, c.param);
        EXPECT_EQ(r[0], 0x00);
        EXPECT_EQ(Range(r, 1, 9), c.wire) << std::hex << c.address;
        EXPECT_EQ(Range(r, 10, 64), Bytes(55, 0xCC));
    }
}

TEST(Protocol, AnswerFields) {
    struct Case {
        Bytes bytes5to8;
        std::uint16_t version;
        std::uint8_t mode;
        std::uint32_t checksum;
    };
    // Version and checksum read the same bytes in opposite order. From 01 23 96 00 the version is
    // taken high byte first, 0x0123, the mode is the third byte, 0x96, and the checksum takes all
    // four low byte first, 0x00962301.
    const Case cases[] = {
        {{0x01, 0x23, 0x96, 0x00}, 0x0123, 0x96, 0x00962301},
        {{0x02, 0x00, 0x86, 0x00}, 0x0200, 0x86, 0x00860002},
        {{0x01, 0x00, 0x00, 0x00}, 0x0100, 0x00, 1},
        {{0x00, 0x01, 0x00, 0x00}, 0x0001, 0x00, 256},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Report r;
        r.fill(0xCC); // bytes the program never examines
        std::copy(c.bytes5to8.begin(), c.bytes5to8.end(), r.begin() + 5);
        EXPECT_EQ(AnswerVersion(r), c.version);
        EXPECT_EQ(AnswerModeByte(r), c.mode);
        EXPECT_EQ(AnswerChecksum(r), c.checksum);
    }
}

// One buffer, as the link's output report: never cleared between reports.
TEST(Protocol, CarriedOverBytesOfTheUpdateSequence) {
    Report out;
    out.fill(0xCC);
    const Bytes block = PatternBlock(7);

    BuildAddressedCommandReport(out, CMD_ROM_ERASE, BlockAddress(34), 34);
    for (std::uint32_t k = 0; k < PACKETS_PER_BLOCK; ++k) {
        BuildDataPacket(out, PacketOf(tarvex::BlockBytes(block), k));
        EXPECT_EQ(out[0], 0x00) << "packet " << k;
        EXPECT_EQ(Range(out, 1, 64), Bytes(block.begin() + k * 64, block.begin() + k * 64 + 64));
    }
    BuildCommandReport(out, CMD_ROM_WRITE);
    // The last packet put block bytes 960-1023 into report bytes 1-64 and the command replaced the
    // first four, so byte 5 still holds block byte 964. The addressed command after it writes up
    // to byte 9, which leaves block byte 969 onward from byte 10.
    EXPECT_EQ(Range(out, 5, 64), Bytes(block.begin() + 964, block.end()));
    BuildAddressedCommandReport(out, CMD_READ_CHECKSUM, BlockAddress(34), 1);
    EXPECT_EQ(Range(out, 10, 64), Bytes(block.begin() + 969, block.end()));
    BuildCommandReport(out, CMD_READ_VERSION);
    // A version request stops at byte 4, so block 34's address and the count 1 of the checksum
    // request are still there.
    EXPECT_EQ(Range(out, 5, 9), (Bytes{0x00, 0xA8, 0x00, 0x08, 0x01}));
    EXPECT_EQ(Range(out, 10, 64), Bytes(block.begin() + 969, block.end()));

    // After the identification's whole-image checksum request, a keep-alive carries its
    // address and count.
    BuildAddressedCommandReport(out, CMD_READ_CHECKSUM, APP_FLASH_BASE, BLOCK_COUNT);
    BuildCommandReport(out, CMD_KEEP_ALIVE);
    EXPECT_EQ(Range(out, 1, 9), (Bytes{0xA5, 0xE2, 0x5A, 0x1D, 0x00, 0x20, 0x00, 0x08, 0x23}));
}

// The reports as built here, fed to the boot loader model (which knows its protocol from
// the device's side), program a block and give back its checksum.
TEST(Protocol, ProgramsABlockOfTheModel) {
    sim::BootLoader device;
    Report out;
    out.fill(0xCC);
    const Bytes block = PatternBlock(3);
    // Hands the model the report without byte 0 and puts its answer back from byte 1, where the
    // answer readers expect it. The argument says whether the model must reply; without a reply
    // the returned report is all zeros.
    auto send = [&](bool answered) {
        auto answer = device.Receive(std::span(out).subspan<1, sim::BootLoader::kReportSize>());
        EXPECT_EQ(answer.has_value(), answered);
        Report in{};
        if (answer) std::copy(answer->begin(), answer->end(), in.begin() + 1);
        return in;
    };
    // The order is erase, all packets, then write. The two commands are answered but the packets
    // between them are not, so waiting for an answer after a packet would be wrong.
    BuildAddressedCommandReport(out, CMD_ROM_ERASE, BlockAddress(5), 5);
    send(true);
    for (std::uint32_t k = 0; k < PACKETS_PER_BLOCK; ++k) {
        BuildDataPacket(out, PacketOf(tarvex::BlockBytes(block), k));
        send(false);
    }
    BuildCommandReport(out, CMD_ROM_WRITE);
    send(true);
    BuildAddressedCommandReport(out, CMD_READ_CHECKSUM, BlockAddress(5), 1);
    const Report answer = send(true);
    EXPECT_EQ(AnswerChecksum(answer), sim::Crc32(block));
    // Reading the flash back shows that the bytes landed at block 5's address, apart from what the
    // model reports as its checksum.
    EXPECT_EQ(device.ReadFlash(BlockAddress(5), BLOCK_SIZE), block);

    BuildCommandReport(out, CMD_KEEP_ALIVE);
    send(false);
}

} // namespace
