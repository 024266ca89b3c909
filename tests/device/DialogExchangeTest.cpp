// The dialog's discovery and exchange members over the simulated bus: what goes on the wire
// through m_outReport, what comes back into m_inReport, and where each waits.
#include "app/UpdateFirmwareDlg.h"
#include "device/Protocol.h"
#include "hid/HidApi.h"
#include "sim/Checksum.h"
#include "sim/SimBus.h"
#include "testsupport/Harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::Direction;
using sim::SimBus;
using Bytes = std::vector<BYTE>;

// Both ends count: Range(r, 0, 4) gives five bytes, and last may be at most 64, the final index of
// a 65-byte report.
Bytes Range(const std::array<BYTE, 65>& r, std::size_t first, std::size_t last) {
    return Bytes(r.begin() + first, r.begin() + last + 1);
}

class DialogExchange : public ::testing::Test {
protected:
    void SetUp() override { SimBus::Instance().Reset(); }
    void TearDown() override {
        // The exchange takes the handle out of the dialog in one step, so it is closed here once
        // and m_hDevice no longer names it. A test that ends with no device held leaves null, and
        // nothing is closed.
        if (HANDLE h = dlg.m_hDevice.exchange(nullptr)) CloseHandle(h);
        SimBus::Instance().Reset();
    }
    // Written reports of the log, in order.
    static std::vector<sim::Transfer> Writes() {
        std::vector<sim::Transfer> writes;
        for (const auto& t : SimBus::Instance().Traffic())
            if (t.direction == Direction::Write) writes.push_back(t);
        return writes;
    }
    CUpdateFirmwareDlg dlg;
};

TEST_F(DialogExchange, FindDeviceLeavesTheDeviceInMHDevice) {
    SimBus& bus = SimBus::Instance();
    // Plugged first, so it sits at the lower index and the walk has to get past it to reach the
    // device.
    bus.Plug({0x1234, 0x0001});
    const auto device = bus.PlugDevice();
    EXPECT_EQ(dlg.m_hDevice.load(), nullptr);
    ASSERT_EQ(dlg.FindDevice(), 1);
    const HANDLE first = dlg.m_hDevice;
    ASSERT_NE(first, nullptr);

    // The update handler's walk replaces the monitor's handle and closes it.
    ASSERT_EQ(dlg.FindDevice(), 1);
    EXPECT_NE(dlg.m_hDevice.load(), first);
    // One close after two successful walks: the first handle is gone and the second is still held.
    EXPECT_EQ(bus.Closes(device), 1u);

    bus.Unplug(device);
    EXPECT_EQ(dlg.FindDevice(), 0);
    EXPECT_EQ(dlg.m_hDevice.load(), nullptr);
    // The walk that found nothing also closed the handle left by the second walk.
    EXPECT_EQ(bus.OpenHandles(), 0u);
}

TEST_F(DialogExchange, VersionRequestAndItsAnswer) {
    sim::Faults faults;
    faults.version = 0x0123;
    faults.modeByte = 0x96;
    SimBus::Instance().PlugDevice(faults);
    ASSERT_EQ(dlg.FindDevice(), 1);

    ASSERT_TRUE(dlg.SendCommand(CMD_READ_VERSION));
    EXPECT_EQ(dlg.m_dwBytesWritten, 65u);
    ASSERT_TRUE(dlg.ReadAnswer());
    EXPECT_EQ(dlg.m_dwBytesRead, 65u);
    EXPECT_EQ(AnswerVersion(dlg.m_inReport), 0x0123);
    EXPECT_EQ(AnswerModeByte(dlg.m_inReport), 0x96);

    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // Byte 0 is the report number, and 64 data bytes follow it. The command is a marker and a
    // code, then the complement of both: 0xA5 ^ 0xFF = 0x5A and 0xE1 ^ 0xFF = 0x1E.
    EXPECT_EQ(Range(writes[0].bytes, 0, 4), (Bytes{0x00, 0xA5, 0xE1, 0x5A, 0x1E}));
}

// One block of the update through the members: the bytes on the wire, the carried-over bytes,
// and the block as programmed.
TEST_F(DialogExchange, OneBlockWithItsCarriedOverBytes) {
    SimBus& bus = SimBus::Instance();
    const auto device = bus.PlugDevice();
    ASSERT_EQ(dlg.FindDevice(), 1);
    Bytes block(BLOCK_SIZE);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 13 + 5);

    ASSERT_TRUE(dlg.SendAddressedCommand(CMD_ROM_ERASE, BlockAddress(34), 34));
    ASSERT_TRUE(dlg.ReadAnswer());
    // No answer is read between data packets; the next read comes after CMD_ROM_WRITE.
    for (DWORD k = 0; k < PACKETS_PER_BLOCK; ++k)
        ASSERT_TRUE(dlg.SendDataPacket(block.data() + k * PACKET_SIZE));
    ASSERT_TRUE(dlg.SendCommand(CMD_ROM_WRITE));
    ASSERT_TRUE(dlg.ReadAnswer());
    ASSERT_TRUE(dlg.SendAddressedCommand(CMD_READ_CHECKSUM, BlockAddress(34), 1));
    ASSERT_TRUE(dlg.ReadAnswer());
    EXPECT_EQ(AnswerChecksum(dlg.m_inReport), sim::Crc32(block.data(), block.size()));
    EXPECT_EQ(bus.ReadFlash(device, BlockAddress(34), BLOCK_SIZE), block);

    const auto writes = Writes();
    // One erase, 16 data packets, one write and one checksum request make 19, at indexes 0, 1 to
    // 16, 17 and 18.
    ASSERT_EQ(writes.size(), 19u);
    // After the four command bytes come the address, low byte first (00 A8 00 08 is 0x0800A800),
    // and the argument 34 as 0x22.
    EXPECT_EQ(Range(writes[0].bytes, 1, 9),
              (Bytes{0xA5, 0xE3, 0x5A, 0x1C, 0x00, 0xA8, 0x00, 0x08, 0x22}));
    for (DWORD k = 0; k < PACKETS_PER_BLOCK; ++k) {
        EXPECT_EQ(writes[1 + k].bytes[0], 0x00) << "packet " << k;
        EXPECT_EQ(Range(writes[1 + k].bytes, 1, 64),
                  Bytes(block.begin() + 64 * k, block.begin() + 64 * k + 64));
    }
    EXPECT_EQ(Range(writes[17].bytes, 1, 4), (Bytes{0xA5, 0xE4, 0x5A, 0x1B}));
    // The report buffer is not cleared between sends. A plain command overwrites indexes 1 to 4,
    // so 5 to 64 still hold the last 60 bytes of the packet sent before it.
    EXPECT_EQ(Range(writes[17].bytes, 5, 64), Bytes(block.end() - 60, block.end()));
    EXPECT_EQ(Range(writes[18].bytes, 1, 9),
              (Bytes{0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0xA8, 0x00, 0x08, 0x01}));
    // An addressed command fills indexes 1 to 9 and leaves 55 bytes of the last packet. That
    // packet starts at 15 * 64 = 960 in the block and index 10 holds its byte 9, hence 969.
    EXPECT_EQ(Range(writes[18].bytes, 10, 64), Bytes(block.begin() + 969, block.end()));
}

TEST_F(DialogExchange, ReadsAreBoundedAndRemovalFailsTheWrite) {
    SimBus& bus = SimBus::Instance();
    sim::Faults mute;
    mute.neverAnswer = true;
    const auto device = bus.PlugDevice(mute);
    ASSERT_EQ(dlg.FindDevice(), 1);

    // No answer comes: the read gives up after REPORT_READ_TIMEOUT_MS (scaled) and fails.
    ASSERT_TRUE(dlg.SendCommand(CMD_READ_VERSION));
    EXPECT_FALSE(dlg.ReadAnswer());
    // A keep-alive is never answered, even by a device that answers.
    bus.SetFaults(device, sim::Faults{});
    ASSERT_TRUE(dlg.SendCommand(CMD_KEEP_ALIVE));
    EXPECT_FALSE(dlg.ReadAnswer());

    bus.Unplug(device);
    EXPECT_FALSE(dlg.SendCommand(CMD_KEEP_ALIVE));
}

} // namespace
