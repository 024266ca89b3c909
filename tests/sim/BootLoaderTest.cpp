// SPDX-License-Identifier: MIT
#include "sim/BootLoader.h"
#include "sim/Checksum.h"

#include "testsupport/ModelReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using sim::BootLoader;
using Data = BootLoader::Report;
using testsupport::CommandReport;

// Flash address of block 0. Block n starts 1024 * n bytes later, and the tests take block 63 as
// the last.
constexpr std::uint32_t kBlock0 = 0x08002000u;

// One block of test bytes that differs by seed and by position. i * 7 alone repeats every 256
// bytes, which is four packets, so packets 0 and 4 would be equal and a swap would go unnoticed.
// Adding i >> 8 shifts each quarter by one: with seed 0, byte 0 is 0 and byte 256 is 1.
std::vector<std::uint8_t> Pattern(unsigned seed) {
    std::vector<std::uint8_t> bytes(1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed * 13 + (i >> 8));
    return bytes;
}

// Data packet n of a block's bytes.
BootLoader::ReportData Packet(const std::vector<std::uint8_t>& bytes, unsigned n) {
    // A view into bytes, not a copy, so the vector must outlive it. n has to be below 16 for a
    // 1024 byte block; a span does not check its bounds.
    return std::span(bytes)
        .subspan(std::size_t{BootLoader::kReportSize} * n)
        .first<BootLoader::kReportSize>();
}

// Reads bytes 4 to 7, lowest byte first: 78 56 34 12 gives 0x12345678. The top byte is widened to
// unsigned before the shift, because a byte promotes to int and shifting it by 24 could reach the
// sign bit.
std::uint32_t Le32(const BootLoader::Report& answer) {
    return answer[4] | (answer[5] << 8) | (answer[6] << 16) | (std::uint32_t{answer[7]} << 24);
}

// Erase, 16 data packets, program: the update's sequence for one block.
void ProgramBlock(BootLoader& device, unsigned block, const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t address = kBlock0 + 1024u * block;
    auto erased = device.Receive(CommandReport(0xE3, address, static_cast<std::uint8_t>(block)));
    // A fatal failure leaves only this helper, not the test that called it, so the caller's own
    // checks still run.
    ASSERT_TRUE(erased.has_value());
    EXPECT_EQ((*erased)[4], BootLoader::kStatusDone);
    // Data packets get no answer. An answer here would mean that the device had taken the packet
    // for a command.
    for (unsigned k = 0; k < 16; ++k)
        EXPECT_FALSE(device.Receive(Packet(bytes, k)).has_value()) << "packet " << k;
    auto programmed = device.Receive(CommandReport(0xE4));
    ASSERT_TRUE(programmed.has_value());
    EXPECT_EQ((*programmed)[4], BootLoader::kStatusDone);
}

TEST(BootLoader, VersionAnswerCarriesVersionAndModeAfterTheEchoedHeader) {
    BootLoader device;
    sim::Faults faults;
    // The version is sent high byte first, 0x01 in byte 4 and 0x23 in byte 5, whereas the checksum
    // answer has its low byte first.
    faults.version = 0x0123;
    faults.modeByte = 0x86;
    device.Apply(faults);
    auto answer = device.Receive(CommandReport(0xE1));
    ASSERT_TRUE(answer.has_value());
    // Starts as all zeros, so the comparison also requires every byte after the mode to be zero.
    BootLoader::Report expected{};
    expected[0] = 0xA5;
    expected[1] = 0xE1;
    // Bytes 2 and 3 are the complements of bytes 0 and 1: 0xA5 with all bits inverted is 0x5A, and
    // 0xE1 is 0x1E.
    expected[2] = 0x5A;
    expected[3] = 0x1E;
    expected[4] = 0x01;
    expected[5] = 0x23;
    expected[6] = 0x86;
    EXPECT_EQ(*answer, expected);
}

TEST(BootLoader, ReportsWithoutAnAnswer) {
    Data badHeader = CommandReport(0xE1);
    // The complement of 0xE1 is 0x1E, so 0x1F breaks the header while the command byte itself
    // stays a known one.
    badHeader[3] = 0x1F;
    const Data cases[] = {CommandReport(0xE2), CommandReport(0xE6), CommandReport(0x00), badHeader,
                          Data{}};
    for (const Data& report : cases) {
        // A new device for each report, so that no case depends on what an earlier one left
        // behind.
        BootLoader device;
        EXPECT_FALSE(device.Receive(report).has_value()) << int(report[1]);
    }
}

TEST(BootLoader, ProgramsTheErasedBlockWithItsSixteenPackets) {
    BootLoader device;
    const auto bytes = Pattern(1);
    ProgramBlock(device, 34, bytes);
    EXPECT_EQ(device.ReadFlash(kBlock0 + 34 * 1024, 1024), bytes);
    // Nothing else was touched: the block before is still erased.
    EXPECT_EQ(device.ReadFlash(kBlock0 + 33 * 1024, 1024), std::vector<std::uint8_t>(1024, 0xFF));
    EXPECT_EQ(device.Erases(), 1u);
    EXPECT_EQ(device.Programs(), 1u);
    // -1 means that no erase is open: programming the block closed it.
    EXPECT_EQ(device.PendingBlock(), -1);
}

TEST(BootLoader, DataPacketsAreDataWhateverTheyHold) {
    BootLoader device;
    // Every packet looks like a version request; none is answered, all become flash bytes.
    std::vector<std::uint8_t> bytes;
    // Sixteen whole reports fill the 1024 bytes exactly. After an erase the device goes by the
    // number of reports and not by their contents, otherwise firmware bytes that happen to look
    // like a header would be lost.
    for (int k = 0; k < 16; ++k) {
        Data d = CommandReport(0xE1);
        bytes.insert(bytes.end(), d.begin(), d.end());
    }
    ProgramBlock(device, 0, bytes);
    EXPECT_EQ(device.ReadFlash(kBlock0, 1024), bytes);
}

TEST(BootLoader, ProgramWithoutAnOpenEraseIsRefused) {
    BootLoader device;
    auto first = device.Receive(CommandReport(0xE4));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)[4], BootLoader::kStatusRefused);

    // A complete cycle uses up its erase. The program command after it finds nothing open and is
    // refused, and the count stays at 1 because a refusal is not counted.
    ProgramBlock(device, 2, Pattern(2));
    auto again = device.Receive(CommandReport(0xE4));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)[4], BootLoader::kStatusRefused);
    EXPECT_EQ(device.Programs(), 1u);
}

TEST(BootLoader, EraseOutsideTheFlashStillTakesSixteenDataReports) {
    BootLoader device;
    // The address lies below block 0. The erase is refused, yet the sixteen reports after it are
    // still swallowed as data, so a host that sends them regardless does not have its firmware
    // bytes read as commands.
    auto erased = device.Receive(CommandReport(0xE3, 0x08000000u, 0));
    ASSERT_TRUE(erased.has_value());
    EXPECT_EQ((*erased)[4], BootLoader::kStatusRefused);
    for (int k = 0; k < 16; ++k)
        EXPECT_FALSE(device.Receive(CommandReport(0xE1)).has_value());
    auto programmed = device.Receive(CommandReport(0xE4));
    ASSERT_TRUE(programmed.has_value());
    EXPECT_EQ((*programmed)[4], BootLoader::kStatusRefused);
    // The same report that went unanswered as data is answered again once the program command has
    // closed the sequence.
    EXPECT_TRUE(device.Receive(CommandReport(0xE1)).has_value());
}

TEST(BootLoader, ChecksumIsTheCrcOfTheRequestedBlocks) {
    BootLoader device;
    ProgramBlock(device, 0, Pattern(0));
    ProgramBlock(device, 1, Pattern(1));
    // Read back from the device because blocks 2 to 34 were not programmed and their erased bytes
    // count in the checksum too.
    const auto flash35 = device.ReadFlash(kBlock0, 35 * 1024);
    const auto block1 = device.ReadFlash(kBlock0 + 1024, 1024);
    const auto tail = device.ReadFlash(kBlock0 + 63 * 1024, 1024);
    struct Case {
        std::uint32_t address;
        std::uint8_t count;
        std::uint32_t expected;
    };
    // The address picks the first block and the count says how many follow. A count of 0 gives 0,
    // and a count of 5 from block 63 covers that one block, because the flash ends there.
    const Case cases[] = {
        {kBlock0, 35, sim::Crc32(flash35)},
        {kBlock0 + 1024, 1, sim::Crc32(block1)},
        {kBlock0 + 1024, 0, 0u},
        // The last block of the flash; the range beyond it is not there.
        {kBlock0 + 63 * 1024, 5, sim::Crc32(tail)},
    };
    for (const Case& c : cases) {
        auto answer = device.Receive(CommandReport(0xE5, c.address, c.count));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ((*answer)[1], 0xE5);
        EXPECT_EQ(Le32(*answer), c.expected) << std::hex << c.address << " x" << int(c.count);
        EXPECT_EQ(device.Checksum(c.address, c.count), c.expected);
    }
    // Shows that the checksum depends on the contents; a constant would satisfy the cases above
    // whose expected value comes from the same function.
    EXPECT_NE(sim::Crc32(block1), sim::Crc32(Pattern(0)));
}

TEST(BootLoader, WrongChecksumForOneBlock) {
    BootLoader device;
    sim::Faults faults;
    faults.wrongChecksumBlock = 3;
    device.Apply(faults);
    struct Case {
        std::uint32_t address;
        std::uint8_t count;
        bool wrong;
    };
    // The fault applies to every range that includes block 3, so the 35 blocks from block 0 are
    // wrong as well, while the neighbours on both sides stay right.
    const Case cases[] = {
        {kBlock0 + 3 * 1024, 1, true},
        {kBlock0 + 2 * 1024, 1, false},
        {kBlock0 + 4 * 1024, 1, false},
        {kBlock0, 35, true},
    };
    for (const Case& c : cases) {
        auto answer = device.Receive(CommandReport(0xE5, c.address, c.count));
        ASSERT_TRUE(answer.has_value());
        // Checksum() keeps returning the true value and only the answer sent to the host is
        // falsified, so comparing the two reveals the fault.
        EXPECT_EQ(Le32(*answer) != device.Checksum(c.address, c.count), c.wrong)
            << std::hex << c.address;
    }
}

// Blocks 0-3 of an update, a keep-alive and a version request before each block, fed to the
// device as a transport feeds it. `picked` asks the device whether it refuses a report (a
// refused report never reaches Receive) or whether it would go away after it (it is taken all
// the same); the names of the reports it picked.
template <class Picked>
std::vector<std::string> PickedDuringFourBlocks(BootLoader& device, bool refusal, Picked picked) {
    std::vector<std::string> named;
    // Asks picked once for each report and before Receive, because the device judges a report by
    // its state at that moment, such as the open block and the packets already taken. Asking after
    // Receive would judge the packet that follows.
    auto feed = [&](const Data& report, const std::string& name) {
        const bool match = picked(report);
        if (match) named.push_back(name);
        if (!match || !refusal) device.Receive(report);
    };
    for (unsigned block = 0; block < 4; ++block) {
        const std::string b = std::to_string(block);
        const std::uint32_t address = kBlock0 + 1024u * block;
        feed(CommandReport(0xE2), "keep-alive");
        feed(CommandReport(0xE1), "version");
        feed(CommandReport(0xE3, address, static_cast<std::uint8_t>(block)), "erase " + b);
        const std::vector<std::uint8_t> bytes = Pattern(block);
        for (unsigned p = 0; p < 16; ++p) {
            // Filled completely by the copy below, since a packet is exactly one report long.
            Data packet;
            std::ranges::copy(Packet(bytes, p), packet.begin());
            feed(packet, "packet " + b + "." + std::to_string(p));
        }
        feed(CommandReport(0xE4), "program " + b);
        feed(CommandReport(0xE5, address, 1), "checksum " + b);
    }
    return named;
}

std::vector<std::string> RefusedDuringFourBlocks(BootLoader& device) {
    return PickedDuringFourBlocks(device, true,
                                  [&](const Data& report) { return device.Refuses(report); });
}

std::vector<std::string> LastDuringFourBlocks(BootLoader& device) {
    return PickedDuringFourBlocks(device, false,
                                  [&](const Data& report) { return device.GoesAwayAfter(report); });
}

// A refusal and a device that goes away are named alike: by the request, never by a count, so
// the keep-alives and version requests around the blocks never match.
TEST(BootLoader, RefusesOrGoesAwayAfterOnlyTheNamedRequestOfTheNamedBlock) {
    using sim::BlockRequest;
    struct Case {
        // Kind, block and packet number; the packet number matters for data packets and is left at
        // 0 for the other kinds.
        sim::RequestOfBlock named;
        std::vector<std::string> matched; // the reports refused, or gone away after, by name
    };
    // The data packet cases take the two ends of a block, packet 15 and packet 0, where counting
    // from the wrong end or off by one would name a neighbour.
    const Case cases[] = {
        {{BlockRequest::None, 2, 0}, {}},
        {{BlockRequest::Erase, 2, 0}, {"erase 2"}},
        {{BlockRequest::DataPacket, 1, 15}, {"packet 1.15"}},
        {{BlockRequest::DataPacket, 3, 0}, {"packet 3.0"}},
        {{BlockRequest::Program, 0, 0}, {"program 0"}},
        {{BlockRequest::Checksum, 3, 0}, {"checksum 3"}},
        // A block the update does not reach here.
        {{BlockRequest::Erase, 9, 0}, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(int(c.named.kind)) + " " +
                                 std::to_string(c.named.block) + "." +
                                 std::to_string(c.named.packet);
        // Refusing and leaving get separate devices, because a refused report changes the state
        // that the later reports are judged by.
        BootLoader refusing;
        sim::Faults refused;
        refused.refused = c.named;
        refusing.Apply(refused);
        EXPECT_EQ(RefusedDuringFourBlocks(refusing), c.matched) << "refused " << name;
        BootLoader leaving;
        sim::Faults leaves;
        leaves.unplugAfter = c.named;
        leaving.Apply(leaves);
        EXPECT_EQ(LastDuringFourBlocks(leaving), c.matched) << "gone after " << name;
    }
}

// The refusal holds for every update that reaches the request, not only the first.
TEST(BootLoader, RefusesTheRequestAgainInTheNextUpdate) {
    BootLoader device;
    sim::Faults faults;
    faults.refused = {sim::BlockRequest::Program, 1, 0};
    device.Apply(faults);
    EXPECT_EQ(RefusedDuringFourBlocks(device), std::vector<std::string>{"program 1"});
    // Runs on the same device without applying the faults again. The first run left block 1 erased
    // but not programmed, and the second starts over with a new erase.
    EXPECT_EQ(RefusedDuringFourBlocks(device), std::vector<std::string>{"program 1"});
}

TEST(BootLoader, ARefusedEraseLeavesTheBlockAsItWas) {
    BootLoader device;
    ProgramBlock(device, 2, Pattern(2));
    sim::Faults faults;
    faults.refused = {sim::BlockRequest::Erase, 2, 0};
    // Applied after the block has been programmed; the flash contents and the counters carry over,
    // as the checks below rely on.
    device.Apply(faults);
    // Receive is not called, just as a transport would hold back a refused report. The single
    // erase counted below is the one from ProgramBlock.
    EXPECT_TRUE(device.Refuses(CommandReport(0xE3, kBlock0 + 2 * 1024, 2)));
    EXPECT_EQ(device.ReadFlash(kBlock0 + 2 * 1024, 1024), Pattern(2));
    EXPECT_EQ(device.Erases(), 1u);
    EXPECT_EQ(device.PendingBlock(), -1);
}

// Once a data packet is refused the block can no longer be whole: its erase ends, and what
// follows is taken as commands again, so a keep-alive is not taken for the missing packet.
TEST(BootLoader, ARefusedDataPacketEndsItsBlocksErase) {
    BootLoader device;
    sim::Faults faults;
    faults.refused = {sim::BlockRequest::DataPacket, 0, 4};
    device.Apply(faults);
    ASSERT_TRUE(device.Receive(CommandReport(0xE3, kBlock0, 0)).has_value());
    const std::vector<std::uint8_t> bytes = Pattern(0);
    // Packets 0 to 3 are asked about and then received, so the device has counted four and the
    // next one is packet 4, the one to be refused.
    for (unsigned p = 0; p < 4; ++p) {
        ASSERT_FALSE(device.Refuses(Packet(bytes, p))) << p;
        device.Receive(Packet(bytes, p));
    }
    // The question itself changes the device: answering true ends the open erase, as the next
    // check shows. It must therefore be asked once per report and not used as a plain query.
    EXPECT_TRUE(device.Refuses(Packet(bytes, 4)));
    EXPECT_EQ(device.PendingBlock(), -1);
    EXPECT_FALSE(device.Refuses(CommandReport(0xE2)));
    // With the erase still open this request would be swallowed as the missing packet and stay
    // unanswered.
    EXPECT_TRUE(device.Receive(CommandReport(0xE1)).has_value());
    auto programmed = device.Receive(CommandReport(0xE4));
    ASSERT_TRUE(programmed.has_value());
    // No erase is open any more, so the half-filled block cannot be programmed.
    EXPECT_EQ((*programmed)[4], BootLoader::kStatusRefused);
    EXPECT_EQ(device.Programs(), 0u);
}

} // namespace
