// The update procedure behind "Update", against the simulated device: the complete update on
// the wire, each way it can fail, the version gate and the mode test.
#include "UpdateFixture.h"

#include <cstring>

using namespace testsupport;

namespace {

using Bytes = std::vector<BYTE>;

// Both ends count, so Span(t, 5, 9) gives five bytes. The transfer must hold at least last + 1
// bytes, as nothing here checks its length.
Bytes Span(const sim::Transfer& t, int first, int last) {
    return Bytes(t.bytes.begin() + first, t.bytes.begin() + last + 1);
}

using UpdateTest = UpdateFixture;

// Walks the whole traffic log with one cursor, so a missing, extra or misplaced transfer shows up
// at the step where the order breaks. The result shown to the user, the flash content and the
// dialog's state are compared first, then the wire, then what the monitor does afterwards.
TEST_F(UpdateTest, CompleteUpdateOnTheWire) {
    StartWithDevice();
    RunUpdate();

    // An ASSERT rather than an EXPECT, because the next lines index the first box and must not run
    // when there is none.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "OK");
    EXPECT_EQ(boxes.Boxes()[0].text, SuccessText(TableSum()));
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(g_totalChecksum, TableSum());
    // Vector equality also compares lengths, so the image has to fill exactly BLOCK_COUNT blocks
    // of BLOCK_SIZE bytes.
    EXPECT_EQ(Flash(), Bytes(g_firmwareImage, g_firmwareImage + sizeof g_firmwareImage));
    EXPECT_EQ(ProgressPos(), 36);
    EXPECT_EQ(VersionText(), "V1.22");
    // The block counter ends one past the last index: 35 after blocks 0 to 34.
    EXPECT_EQ(dlg->m_nBlock, BLOCK_COUNT);

    // 667 reports written and 107 answers read, in this order, all of them on one handle.
    const auto traffic = UpdateTraffic();
    // Writes are 1 + 35 * 19 + 1 = 667 and reads 1 + 35 * 3 + 1 = 107. The cursor below is not
    // bounds-checked; this assertion keeps it in range, since the walk takes 2 + 35 * 22 + 2 = 774
    // entries.
    ASSERT_EQ(traffic.size(), 774u);
    std::size_t at = 0;
    // Moves the cursor on even when the transfer does not match. In the combined checks below, &&
    // guarantees the write is taken before its answer, and a mismatched write leaves the answer
    // unconsumed.
    auto expectWrite = [&](BYTE command) {
        const auto& t = traffic[at++];
        return t.direction == sim::Direction::Write && t.ok && CommandOf(t) == command;
    };
    auto expectRead = [&] {
        const auto& t = traffic[at++];
        return t.direction == sim::Direction::Read && t.ok;
    };
    EXPECT_TRUE(expectWrite(CMD_READ_VERSION) && expectRead());
    for (DWORD block = 0; block < BLOCK_COUNT; ++block) {
        const BYTE* data = g_firmwareImage + block * BLOCK_SIZE;
        // Taken before expectWrite moves the cursor, so the command's bytes can still be examined
        // after the order check.
        const auto& erase = traffic[at];
        ASSERT_TRUE(expectWrite(CMD_ROM_ERASE) && expectRead()) << "block " << block;
        // Byte 6 grows by 4 per block, from 0x20 for block 0 to 0x20 + 4 * 34 = 0xA8 for block 34,
        // and byte 9 carries the block's own number.
        EXPECT_EQ(Span(erase, 5, 9), (Bytes{0x00, static_cast<BYTE>(0x20 + 4 * block), 0x00, 0x08,
                                            static_cast<BYTE>(block)}));
        for (DWORD packet = 0; packet < 16; ++packet) {
            const auto& t = traffic[at++];
            ASSERT_TRUE(t.direction == sim::Direction::Write && t.ok);
            EXPECT_EQ(t.bytes[0], 0x00);
            // Packet data starts at byte 1, so 16 packets of 64 bytes cover the block's 1024 bytes
            // without a gap.
            EXPECT_EQ(0, std::memcmp(&t.bytes[1], data + 64 * packet, 64))
                << block << "/" << packet;
        }
        // The program command carries over the last packet's bytes 5-64: the block's last 60.
        const auto& program = traffic[at];
        ASSERT_TRUE(expectWrite(CMD_ROM_WRITE) && expectRead());
        // The command itself takes bytes 1 to 4, which is why 60 of the last packet's 64 data
        // bytes are left to compare.
        EXPECT_EQ(0, std::memcmp(&program.bytes[5], data + BLOCK_SIZE - 60, 60));
        const auto& checksum = traffic[at];
        ASSERT_TRUE(expectWrite(CMD_READ_CHECKSUM) && expectRead());
        // Same bytes 5 to 8 as this block's erase command, but byte 9 is a constant 1 here instead
        // of the block number.
        EXPECT_EQ(Span(checksum, 1, 9),
                  (Bytes{0xA5, 0xE5, 0x5A, 0x1A, 0x00, static_cast<BYTE>(0x20 + 4 * block), 0x00,
                         0x08, 0x01}));
    }
    const auto& closing = traffic[at];
    EXPECT_TRUE(expectWrite(CMD_READ_VERSION) && expectRead());
    // These are bytes 5 to 9 of block 34's checksum command; the closing request is expected to
    // carry them unchanged.
    EXPECT_EQ(Span(closing, 5, 9), (Bytes{0x00, 0xA8, 0x00, 0x08, 0x01}));
    for (const auto& t : traffic)
        EXPECT_EQ(t.handle, traffic[0].handle);

    // The monitor keeps the device alive on the update's handle; the one it held is closed.
    ASSERT_TRUE(PumpUntil([&] { return bus.Traffic().size() > traffic.size(); }));
    // UpdateTraffic stops before the first keep-alive, so its size is the index of that keep-alive
    // in the full log.
    const auto keepAlive = bus.Traffic()[traffic.size()];
    EXPECT_TRUE(IsWriteOf(keepAlive, CMD_KEEP_ALIVE));
    EXPECT_EQ(keepAlive.handle, traffic[0].handle);
    EXPECT_EQ(Span(keepAlive, 5, 9), (Bytes{0x00, 0xA8, 0x00, 0x08, 0x01}));
    EXPECT_EQ(bus.OpenHandles(), 1u);
    EXPECT_EQ(dlg->m_bBusy.load(), 0);
}

// One failure of each kind. Block 2 stands for a block in the middle; the write numbers count
// the update's reports from 1 (the version request), 19 per block after it.
struct Failure {
    // Becomes the test's name suffix, so it must be unique in the table and use only letters and
    // digits.
    const char* name;
    sim::Faults faults;
    const char* message;
    unsigned delivered; // reports the device took
    int bar;            // progress position afterwards; -1: as before the update
};

// Starts from the default device, so each case differs from a working update only in what `change`
// sets. The plain function pointer accepts only lambdas without captures; the constants they use
// are constexpr at namespace scope and need none.
sim::Faults With(void (*change)(sim::Faults&)) {
    sim::Faults faults = DeviceFaults();
    change(faults);
    return faults;
}

constexpr unsigned kBlock = 2;
// Report 1 is the version request and block 0's erase is report 2, so block 2's erase is report 2
// + 38 = 40. Its data packets are 41 to 56, the program command 57 and the checksum request 58.
constexpr unsigned kEraseWrite = 2 + 19 * kBlock;
// Answers are counted separately from reports: 1 is the version, then three per block, so block 2
// has erase 8, program 9 and checksum 10.
constexpr unsigned kEraseRead = 2 + 3 * kBlock;

// A failed write leaves one report fewer delivered than its number, while a failed read comes
// after its request was taken. With block 2's erase at 40, EraseWrite expects 39 and EraseRead 40.
// The bar is untouched up to the mode test, is 0 when the version gate refuses, and then stands at
// the index of the block that failed, or 35 once all blocks are done.
const Failure kFailures[] = {
    {"VersionWrite", With([](sim::Faults& f) { f.failWriteAt = 1; }), "Device version Read Error!",
     0, -1},
    {"VersionRead", With([](sim::Faults& f) { f.failReadAt = 1; }), "Device version Read Error!", 1,
     -1},
    {"VersionNeverAnswered", With([](sim::Faults& f) { f.neverAnswer = true; }),
     "Device version Read Error!", 1, -1},
    {"ModeBelowUpdate", With([](sim::Faults& f) { f.modeByte = 0x8F; }),
     "Device version is not Guide version\nCan't be Updated!", 1, -1},
    {"VersionEqual", With([](sim::Faults& f) { f.version = 0x0123; }),
     "Device version is equal to File version\nCan't be Updated!", 1, 0},
    {"VersionHigher", With([](sim::Faults& f) { f.version = 0x0124; }),
     "Device version is higher than File version\nCan't be Updated!", 1, 0},
    {"EraseWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite; }),
     "Device Rom Erase error!", kEraseWrite - 1, kBlock},
    {"EraseRead", With([](sim::Faults& f) { f.failReadAt = kEraseRead; }),
     "Device Rom Erase error!", kEraseWrite, kBlock},
    {"DataPacketWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite + 6; }),
     "Device Rom Update error!", kEraseWrite + 5, kBlock},
    {"ProgramWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite + 17; }),
     "Device Rom Write error!", kEraseWrite + 16, kBlock},
    {"ProgramRead", With([](sim::Faults& f) { f.failReadAt = kEraseRead + 1; }),
     "Device Rom Write error!", kEraseWrite + 17, kBlock},
    {"ChecksumWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite + 18; }),
     "Device Checksum Read error!", kEraseWrite + 17, kBlock},
    {"ChecksumRead", With([](sim::Faults& f) { f.failReadAt = kEraseRead + 2; }), "Checksum error!",
     kEraseWrite + 18, kBlock},
    {"ChecksumMismatchFirstBlock", With([](sim::Faults& f) { f.wrongChecksumBlock = 0; }),
     "Checksum error!", 20, 0},
    {"ChecksumMismatchLastBlock", With([](sim::Faults& f) { f.wrongChecksumBlock = 34; }),
     "Checksum error!", 666, 34},
    {"ClosingVersionWrite", With([](sim::Faults& f) { f.failWriteAt = 667; }),
     "Firmware version error!", 666, 35},
    {"ClosingVersionRead", With([](sim::Faults& f) { f.failReadAt = 107; }),
     "Firmware version error!", 667, 35},
};

class UpdateFailureTest : public UpdateFixture, public ::testing::WithParamInterface<Failure> {};

// Runs each row as a full update from a recognised device, with the fault active only from the
// click on, so the monitor's own transfers do not use up the fault's count.
TEST_P(UpdateFailureTest, EndsWithTheMessageOfTheFailedStep) {
    const Failure& c = GetParam();
    StartWithDevice();
    dlg->m_progress.SetRange(0, 36);
    // No row expects 7, so a bar left alone can be told from one reset to 0.
    dlg->m_progress.SetPos(7);

    RunUpdate(c.faults);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    EXPECT_EQ(Delivered(UpdateTraffic()), c.delivered);
    EXPECT_EQ(ProgressPos(), c.bar < 0 ? 7 : c.bar);
    // Only a success writes the device version field; the handle stays held.
    EXPECT_EQ(VersionText(), "V1.22");
    EXPECT_NE(dlg->m_hDevice.load(), nullptr);
    EXPECT_EQ(dlg->m_bBusy.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, UpdateFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, UnreadVersionErasesNothing) {
    StartWithDevice();
    RunUpdate(With([](sim::Faults& f) { f.failReadAt = 1; }));
    for (const auto& t : UpdateTraffic())
        EXPECT_FALSE(IsWriteOf(t, CMD_ROM_ERASE));
}

// Answer 10 is block 2's checksum, so the total must hold blocks 0 and 1 only.
TEST_F(UpdateTest, UnreadChecksumIsNotAddedToTheTotal) {
    StartWithDevice();
    RunUpdate(With([](sim::Faults& f) { f.failReadAt = kEraseRead + 2; }));
    EXPECT_EQ(g_totalChecksum, TableSum(kBlock));
}

// Failing at block 0 leaves a single addend in the total. That it differs from the table's entry
// shows that the device's answer was added, not the expected value.
TEST_F(UpdateTest, MismatchedChecksumIsInTheTotal) {
    StartWithDevice();
    RunUpdate(With([](sim::Faults& f) { f.wrongChecksumBlock = 0; }));
    EXPECT_EQ(dlg->m_nPacket, g_totalChecksum);
    EXPECT_NE(g_totalChecksum, g_expectedChecksums[0]);
}

// RunUpdate clears the traffic log but the recorded boxes accumulate, so the second box and the
// fresh log both belong to the retry. A total carried over from the failed run would change the
// checksum in the success text.
TEST_F(UpdateTest, FailedUpdateStartsAgainFromTheBeginning) {
    StartWithDevice();
    RunUpdate(With([](sim::Faults& f) { f.wrongChecksumBlock = kBlock; }));
    RunUpdate();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, SuccessText(TableSum()));
    const auto traffic = UpdateTraffic();
    ASSERT_GE(traffic.size(), 3u);
    EXPECT_TRUE(IsWriteOf(traffic[0], CMD_READ_VERSION));
    // Entry 2 follows the version request and its answer. Its 0x20 and final 0x00 are those of
    // block 0, not of block 2 where the first run stopped.
    EXPECT_EQ(Span(traffic[2], 1, 9),
              (Bytes{0xA5, 0xE3, 0x5A, 0x1C, 0x00, 0x20, 0x00, 0x08, 0x00}));
}

// The version gate: an older device goes ahead without a key being read; the same or a newer
// version only with either Shift key held.
struct GateCase {
    // Compared with the release's 0x0123, so 0x0122 is older, 0x0123 equal and 0x0124 newer.
    std::uint16_t version;
    int key; // 0: none
    bool proceeds;
};

class UpdateGateTest : public UpdateFixture, public ::testing::WithParamInterface<GateCase> {};

// The monitor recognises the default device first; the version under test applies only from the
// click, so the outcome depends on what the update itself reads.
TEST_P(UpdateGateTest, ShiftOverridesTheVersionGate) {
    StartWithDevice();
    if (GetParam().key) AfxTestSetKeyHeld(GetParam().key, true);
    RunUpdate(DeviceFaults(GetParam().version));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, GetParam().proceeds ? "OK" : "Error");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateGateTest,
    ::testing::Values(GateCase{0x0122, 0, true}, GateCase{0x0122, VK_LSHIFT, true},
                      GateCase{0x0122, VK_RSHIFT, true}, GateCase{0x0123, 0, false},
                      GateCase{0x0123, VK_LSHIFT, true}, GateCase{0x0123, VK_RSHIFT, true},
                      GateCase{0x0124, 0, false}, GateCase{0x0124, VK_LSHIFT, true},
                      GateCase{0x0124, VK_RSHIFT, true}));

struct ModeCase {
    std::uint8_t modeByte;
    bool proceeds;
};

class UpdateModeTest : public UpdateFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(UpdateModeTest, UpdateTakesModeBytesFrom0x90) {
    // The monitor recognised the device; the update makes its own test of the mode byte.
    StartWithDevice(DeviceFaults(0x0122, 0x96));
    RunUpdate(DeviceFaults(0x0122, GetParam().modeByte));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, GetParam().proceeds ? "OK" : "Error");
}

// 0x8F and 0x90 sit on either side of the limit. 0x90 and 0xFF would be negative as signed bytes,
// so they also pin the comparison as unsigned.
INSTANTIATE_TEST_SUITE_P(ModeBytes, UpdateModeTest,
                         ::testing::Values(ModeCase{0x8F, false}, ModeCase{0x90, true},
                                           ModeCase{0xFF, true}, ModeCase{0x06, false},
                                           ModeCase{0x96, true}));

// Mode byte 0x06 is enough for the monitor to enable "Update" but lies below the update's limit of
// 0x90.
TEST_F(UpdateTest, DeviceRecognisedByTheMonitorCanStillBeRefused) {
    StartWithDevice(DeviceFaults(0x0122, 0x06));
    EXPECT_TRUE(UpdateEnabled());
    RunUpdate(DeviceFaults(0x0122, 0x06));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Device version is not Guide version\nCan't be Updated!");
}

// Unlike a failed step, which reports an error and keeps the handle, a device that is already gone
// ends the click silently with the handle closed and cleared.
TEST_F(UpdateTest, DeviceGoneBeforeTheClickShowsNothing) {
    StartWithDevice();
    // Held off before the unplug, so that the click is the first to meet the missing device.
    HoldMonitorOff();
    bus.Unplug(device);
    ClickUpdate();

    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(dlg->m_hDevice.load(), nullptr);
    EXPECT_EQ(bus.OpenHandles(), 0u);
    // The window keeps what it showed; the monitor searches again and shows the next device.
    EXPECT_EQ(NameText(), "Brenlo Tarvex for Quindle");
    EXPECT_TRUE(UpdateEnabled());
    // A version different from the one still on display, so "V1.05" can appear only if the device
    // was read again after the replug.
    bus.SetFaults(device, DeviceFaults(0x0105));
    bus.Replug(device);
    EXPECT_TRUE(PumpUntil([&] { return VersionText() == "V1.05"; }));
}

} // namespace
