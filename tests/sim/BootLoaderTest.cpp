// SPDX-License-Identifier: MIT
#include "sim/BootLoader.h"
#include "sim/Checksum.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using sim::BootLoader;
using Data = std::array<std::uint8_t, 64>;

constexpr std::uint32_t kBlock0 = 0x08002000u;

Data Command(std::uint8_t code, std::uint32_t address = 0, std::uint8_t param = 0) {
    Data d{};
    d[0] = 0xA5;
    d[1] = code;
    d[2] = 0x5A;
    d[3] = static_cast<std::uint8_t>(~code);
    for (int i = 0; i < 4; ++i)
        d[4 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    d[8] = param;
    return d;
}

std::vector<std::uint8_t> Pattern(unsigned seed) {
    std::vector<std::uint8_t> bytes(1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed * 13 + (i >> 8));
    return bytes;
}

std::uint32_t Le32(const BootLoader::Report& answer) {
    return answer[4] | (answer[5] << 8) | (answer[6] << 16) | (std::uint32_t{answer[7]} << 24);
}

// Erase, 16 data packets, program: the update's sequence for one block.
void ProgramBlock(BootLoader& device, unsigned block, const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t address = kBlock0 + 1024u * block;
    auto erased = device.Receive(Command(0xE3, address, static_cast<std::uint8_t>(block)).data());
    ASSERT_TRUE(erased.has_value());
    EXPECT_EQ((*erased)[4], BootLoader::kStatusDone);
    for (unsigned k = 0; k < 16; ++k)
        EXPECT_FALSE(device.Receive(bytes.data() + 64 * k).has_value()) << "packet " << k;
    auto programmed = device.Receive(Command(0xE4).data());
    ASSERT_TRUE(programmed.has_value());
    EXPECT_EQ((*programmed)[4], BootLoader::kStatusDone);
}

TEST(BootLoader, VersionAnswerCarriesVersionAndModeAfterTheEchoedHeader) {
    BootLoader device;
    sim::Faults faults;
    faults.version = 0x0123;
    faults.modeByte = 0x86;
    device.Apply(faults);
    auto answer = device.Receive(Command(0xE1).data());
    ASSERT_TRUE(answer.has_value());
    BootLoader::Report expected{};
    expected[0] = 0xA5;
    expected[1] = 0xE1;
    expected[2] = 0x5A;
    expected[3] = 0x1E;
    expected[4] = 0x01;
    expected[5] = 0x23;
    expected[6] = 0x86;
    EXPECT_EQ(*answer, expected);
}

TEST(BootLoader, ReportsWithoutAnAnswer) {
    Data badHeader = Command(0xE1);
    badHeader[3] = 0x1F;
    const Data cases[] = {Command(0xE2), Command(0xE6), Command(0x00), badHeader, Data{}};
    for (const Data& report : cases) {
        BootLoader device;
        EXPECT_FALSE(device.Receive(report.data()).has_value()) << int(report[1]);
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
    EXPECT_EQ(device.PendingBlock(), -1);
}

TEST(BootLoader, DataPacketsAreDataWhateverTheyHold) {
    BootLoader device;
    // Every packet looks like a version request; none is answered, all become flash bytes.
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 16; ++k) {
        Data d = Command(0xE1);
        bytes.insert(bytes.end(), d.begin(), d.end());
    }
    ProgramBlock(device, 0, bytes);
    EXPECT_EQ(device.ReadFlash(kBlock0, 1024), bytes);
}

TEST(BootLoader, ProgramWithoutAnOpenEraseIsRefused) {
    BootLoader device;
    auto first = device.Receive(Command(0xE4).data());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)[4], BootLoader::kStatusRefused);

    ProgramBlock(device, 2, Pattern(2));
    auto again = device.Receive(Command(0xE4).data());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)[4], BootLoader::kStatusRefused);
    EXPECT_EQ(device.Programs(), 1u);
}

TEST(BootLoader, EraseOutsideTheFlashStillTakesSixteenDataReports) {
    BootLoader device;
    auto erased = device.Receive(Command(0xE3, 0x08000000u, 0).data());
    ASSERT_TRUE(erased.has_value());
    EXPECT_EQ((*erased)[4], BootLoader::kStatusRefused);
    for (int k = 0; k < 16; ++k)
        EXPECT_FALSE(device.Receive(Command(0xE1).data()).has_value());
    auto programmed = device.Receive(Command(0xE4).data());
    ASSERT_TRUE(programmed.has_value());
    EXPECT_EQ((*programmed)[4], BootLoader::kStatusRefused);
    EXPECT_TRUE(device.Receive(Command(0xE1).data()).has_value());
}

TEST(BootLoader, ChecksumIsTheCrcOfTheRequestedBlocks) {
    BootLoader device;
    ProgramBlock(device, 0, Pattern(0));
    ProgramBlock(device, 1, Pattern(1));
    const auto flash35 = device.ReadFlash(kBlock0, 35 * 1024);
    const auto block1 = device.ReadFlash(kBlock0 + 1024, 1024);
    const auto tail = device.ReadFlash(kBlock0 + 63 * 1024, 1024);
    struct Case {
        std::uint32_t address;
        std::uint8_t count;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {kBlock0, 35, sim::Crc32(flash35.data(), flash35.size())},
        {kBlock0 + 1024, 1, sim::Crc32(block1.data(), block1.size())},
        {kBlock0 + 1024, 0, 0u},
        // The last block of the flash; the range beyond it is not there.
        {kBlock0 + 63 * 1024, 5, sim::Crc32(tail.data(), tail.size())},
    };
    for (const Case& c : cases) {
        auto answer = device.Receive(Command(0xE5, c.address, c.count).data());
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ((*answer)[1], 0xE5);
        EXPECT_EQ(Le32(*answer), c.expected) << std::hex << c.address << " x" << int(c.count);
        EXPECT_EQ(device.Checksum(c.address, c.count), c.expected);
    }
    EXPECT_NE(sim::Crc32(block1.data(), 1024), sim::Crc32(Pattern(0).data(), 1024));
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
    const Case cases[] = {
        {kBlock0 + 3 * 1024, 1, true},
        {kBlock0 + 2 * 1024, 1, false},
        {kBlock0 + 4 * 1024, 1, false},
        {kBlock0, 35, true},
    };
    for (const Case& c : cases) {
        auto answer = device.Receive(Command(0xE5, c.address, c.count).data());
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(Le32(*answer) != device.Checksum(c.address, c.count), c.wrong)
            << std::hex << c.address;
    }
}

} // namespace
