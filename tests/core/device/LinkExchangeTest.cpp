// SPDX-License-Identifier: MIT
// The link's exchanges over the simulated port: what goes on the wire from the output report,
// what comes back into the input report, and that every read is bounded.
#include "device/BootLoaderLink.h"

#include "sim/Checksum.h"
#include "testsupport/Wire.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvex;
using testsupport::Bytes;
using testsupport::Span;

class LinkExchange : public ::testing::Test {
protected:
    LinkExchange() { bus.SetTimeScale(0.01); }

    std::vector<sim::Transfer> Writes() const {
        return testsupport::Only(bus.Traffic(), [](const sim::Transfer& t) {
            return t.direction == sim::Direction::Write;
        });
    }

    sim::SimBus bus;
    sim::SimPort port{bus};
    BootLoaderLink link{port};
};

TEST_F(LinkExchange, VersionRequestAndItsAnswer) {
    bus.PlugDevice(testsupport::DeviceFaults(0x0123, 0x96));
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);

    ASSERT_EQ(link.SendCommand(CMD_READ_VERSION), hid::Result::Ok);
    ASSERT_EQ(link.ReadAnswer(), hid::Result::Ok);
    EXPECT_EQ(link.InReport()[0], 0x00);
    EXPECT_EQ(AnswerVersion(link.InReport()), 0x0123);
    EXPECT_EQ(AnswerModeByte(link.InReport()), 0x96);

    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].bytes, link.OutReport());
    EXPECT_EQ(Span(writes[0], 0, 4), (Bytes{0x00, 0xA5, 0xE1, 0x5A, 0x1E}));
}

// One block through the link: the bytes on the wire, the carried-over bytes, and the block as
// programmed.
TEST_F(LinkExchange, OneBlockWithItsCarriedOverBytes) {
    const auto device = bus.PlugDevice();
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    Bytes block(BLOCK_SIZE);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 13 + 5);

    ASSERT_EQ(link.SendAddressedCommand(CMD_ROM_ERASE, BlockAddress(34), 34), hid::Result::Ok);
    ASSERT_EQ(link.ReadAnswer(), hid::Result::Ok);
    for (std::uint32_t k = 0; k < PACKETS_PER_BLOCK; ++k)
        ASSERT_EQ(link.SendDataPacket(PacketOf(tarvex::BlockBytes(block), k)), hid::Result::Ok);
    ASSERT_EQ(link.SendCommand(CMD_ROM_WRITE), hid::Result::Ok);
    ASSERT_EQ(link.ReadAnswer(), hid::Result::Ok);
    ASSERT_EQ(link.SendAddressedCommand(CMD_READ_CHECKSUM, BlockAddress(34), 1), hid::Result::Ok);
    ASSERT_EQ(link.ReadAnswer(), hid::Result::Ok);
    EXPECT_EQ(AnswerChecksum(link.InReport()), sim::Crc32(block));
    EXPECT_EQ(bus.ReadFlash(device, BlockAddress(34), BLOCK_SIZE), block);

    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 19u);
    EXPECT_EQ(Span(writes[0], 1, 9), (Bytes{0xA5, 0xE3, 0x5A, 0x1C, 0x00, 0xA8, 0x00, 0x08, 0x22}));
    for (std::uint32_t k = 0; k < PACKETS_PER_BLOCK; ++k) {
        EXPECT_EQ(writes[1 + k].bytes[0], 0x00) << "packet " << k;
        EXPECT_EQ(Span(writes[1 + k], 1, 64),
                  Bytes(block.begin() + 64 * k, block.begin() + 64 * k + 64));
    }
    EXPECT_EQ(Span(writes[17], 1, 4), (Bytes{0xA5, 0xE4, 0x5A, 0x1B}));
    EXPECT_EQ(Span(writes[17], 5, 64), Bytes(block.end() - 60, block.end()));
    EXPECT_EQ(Span(writes[18], 1, 9),
              (Bytes{0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0xA8, 0x00, 0x08, 0x01}));
    EXPECT_EQ(Span(writes[18], 10, 64), Bytes(block.begin() + 969, block.end()));
}

TEST_F(LinkExchange, ReadsAreBoundedAndRemovalFailsTheWrite) {
    sim::Faults mute;
    mute.neverAnswer = true;
    const auto device = bus.PlugDevice(mute);
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);

    // No answer comes: the read gives up after its bound (scaled) and fails.
    ASSERT_EQ(link.SendCommand(CMD_READ_VERSION), hid::Result::Ok);
    EXPECT_NE(link.ReadAnswer(), hid::Result::Ok);
    // A keep-alive is never answered, even by a device that answers.
    bus.SetFaults(device, sim::Faults{});
    ASSERT_EQ(link.SendCommand(CMD_KEEP_ALIVE), hid::Result::Ok);
    EXPECT_NE(link.ReadAnswer(), hid::Result::Ok);

    bus.Unplug(device);
    EXPECT_NE(link.SendCommand(CMD_KEEP_ALIVE), hid::Result::Ok);
    EXPECT_NE(link.ReadAnswer(), hid::Result::Ok);
}

// Closing the link keeps its buffers: the next device sees the bytes the last report left.
TEST_F(LinkExchange, BuffersOutliveTheHandle) {
    bus.PlugDevice();
    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    ASSERT_EQ(link.SendAddressedCommand(CMD_READ_CHECKSUM, APP_FLASH_BASE, BLOCK_COUNT),
              hid::Result::Ok);
    ASSERT_EQ(link.ReadAnswer(), hid::Result::Ok);
    const Report answer = link.InReport();
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_NE(link.SendCommand(CMD_KEEP_ALIVE), hid::Result::Ok);
    EXPECT_EQ(link.InReport(), answer);

    ASSERT_EQ(link.FindDevice(), WalkResult::Found);
    bus.ClearTraffic();
    ASSERT_EQ(link.SendCommand(CMD_KEEP_ALIVE), hid::Result::Ok);
    EXPECT_EQ(Span(bus.Traffic().at(0), 1, 9),
              (Bytes{0xA5, 0xE2, 0x5A, 0x1D, 0x00, 0x20, 0x00, 0x08, 0x23}));
}

} // namespace
