// SPDX-License-Identifier: MIT
// The update behind "Update", against the simulated device: the complete update on the wire,
// each way it can fail, the version gate and the mode test, and an update with no device.
#include "UpdateRig.h"

#include "testsupport/CaseNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace testsupport;
using namespace tarvex;

namespace {

using Kind = MonitorEvent::Kind;

using UpdateTest = UpdateRig;

TEST_F(UpdateTest, CompleteUpdateOnTheWire) {
    StartWithDevice();
    const UpdateSeen seen = RunUpdate();

    ASSERT_TRUE(seen.outcome.has_value());
    const UpdateOutcome& outcome = *seen.outcome;
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.caption, "OK");
    EXPECT_EQ(outcome.text, ExpectedSuccessText(TableSum()));
    EXPECT_EQ(outcome.checksumSum, TableSum());
    EXPECT_EQ(outcome.failedStep, UpdateStep::None);
    EXPECT_EQ(outcome.block, BLOCK_COUNT);
    EXPECT_EQ(Flash(), Image());
    std::vector<unsigned> bar{0};
    for (unsigned step = 1; step <= PROGRESS_STEPS; ++step)
        bar.push_back(step);
    EXPECT_EQ(seen.progress, bar);
    EXPECT_EQ(seen.deviceVersions, (std::vector<std::uint16_t>{0x0122}));

    // 667 reports written and 107 answers read, in this order, all of them on one handle.
    const auto traffic = bus.Traffic();
    ASSERT_EQ(traffic.size(), 774u);
    EXPECT_EQ(Delivered(traffic), 667u);
    EXPECT_EQ(Only(traffic, IsRead).size(), 107u);
    std::size_t at = 0;
    auto expectWrite = [&](std::uint8_t command) {
        const auto& t = traffic[at++];
        return t.direction == sim::Direction::Write && t.ok && CommandOf(t) == command;
    };
    auto expectRead = [&] {
        const auto& t = traffic[at++];
        return t.direction == sim::Direction::Read && t.ok;
    };
    EXPECT_TRUE(expectWrite(CMD_READ_VERSION) && expectRead());
    for (std::uint32_t block = 0; block < BLOCK_COUNT; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::uint8_t* data = FIRMWARE_IMAGE + block * BLOCK_SIZE;
        const auto& erase = traffic[at];
        ASSERT_TRUE(expectWrite(CMD_ROM_ERASE) && expectRead());
        EXPECT_EQ(Span(erase, 0, 9), (Bytes{0x00, 0xA5, 0xE3, 0x5A, 0x1C, 0x00,
                                            static_cast<std::uint8_t>(0x20 + 4 * block), 0x00, 0x08,
                                            static_cast<std::uint8_t>(block)}));
        // The erase carries over the previous block's bytes 969-1023 (a checksum request's).
        if (block > 0) {
            EXPECT_EQ(0, std::memcmp(&erase.bytes[10], data - BLOCK_SIZE + 969, 55));
        }
        for (std::uint32_t packet = 0; packet < PACKETS_PER_BLOCK; ++packet) {
            const auto& t = traffic[at++];
            ASSERT_TRUE(t.direction == sim::Direction::Write && t.ok);
            EXPECT_EQ(t.bytes[0], 0x00);
            EXPECT_EQ(0, std::memcmp(&t.bytes[1], data + 64 * packet, 64)) << "packet " << packet;
        }
        // The program command carries over the last packet's bytes 5-64: the block's last 60.
        const auto& program = traffic[at];
        ASSERT_TRUE(expectWrite(CMD_ROM_WRITE) && expectRead());
        EXPECT_EQ(0, std::memcmp(&program.bytes[5], data + BLOCK_SIZE - 60, 60));
        const auto& checksum = traffic[at];
        ASSERT_TRUE(expectWrite(CMD_READ_CHECKSUM) && expectRead());
        EXPECT_EQ(Span(checksum, 1, 9),
                  (Bytes{0xA5, 0xE5, 0x5A, 0x1A, 0x00, static_cast<std::uint8_t>(0x20 + 4 * block),
                         0x00, 0x08, 0x01}));
        EXPECT_EQ(0, std::memcmp(&checksum.bytes[10], data + 969, 55));
    }
    const auto& closing = traffic[at];
    EXPECT_TRUE(expectWrite(CMD_READ_VERSION) && expectRead());
    EXPECT_EQ(Span(closing, 5, 9), (Bytes{0x00, 0xA8, 0x00, 0x08, 0x01}));
    for (const auto& t : traffic)
        EXPECT_EQ(t.handle, traffic[0].handle);
    // The update's walk closed the handle the monitor had opened.
    EXPECT_EQ(bus.Closes(device), 1u);
    EXPECT_EQ(bus.OpenHandles(), 1u);

    // The monitor keeps the device alive on the update's handle, with the closing's bytes.
    ReleaseMonitor();
    ASSERT_TRUE(WaitUntil([&] { return bus.Traffic().size() > traffic.size(); }));
    const auto keepAlive = bus.Traffic()[traffic.size()];
    EXPECT_TRUE(IsKeepAlive(keepAlive));
    EXPECT_EQ(keepAlive.handle, traffic[0].handle);
    EXPECT_EQ(Span(keepAlive, 5, 9), (Bytes{0x00, 0xA8, 0x00, 0x08, 0x01}));
    EXPECT_EQ(bus.OpenHandles(), 1u);
    // The monitor reported nothing: it holds the same device.
    EXPECT_EQ(rig.events.Count(), 1u);
}

// One failure of each kind. Block 2 stands for a block in the middle; the write numbers count
// the update's reports from 1 (the version request), 19 per block after it, and the read
// numbers its answers from 1, 3 per block after the version answer.
struct Failure {
    const char* name;
    sim::Faults faults;
    const char* message;
    UpdateStep step;
    unsigned delivered; // reports the device took
    int bar;            // last progress position; -1: the bar was not touched
    unsigned block;     // the outcome's block
};

// Test names and failure messages show the case by its name.
void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.name;
}

sim::Faults With(void (*change)(sim::Faults&)) {
    sim::Faults faults = DeviceFaults();
    change(faults);
    return faults;
}

constexpr unsigned kBlock = 2;
constexpr unsigned kEraseWrite = 2 + 19 * kBlock;
constexpr unsigned kEraseRead = 2 + 3 * kBlock;

const Failure kFailures[] = {
    {"VersionWrite", With([](sim::Faults& f) { f.failWriteAt = 1; }), "Device version Read Error!",
     UpdateStep::VersionRequest, 0, -1, 0},
    {"VersionRead", With([](sim::Faults& f) { f.failReadAt = 1; }), "Device version Read Error!",
     UpdateStep::VersionRequest, 1, -1, 0},
    {"VersionNeverAnswered", With([](sim::Faults& f) { f.neverAnswer = true; }),
     "Device version Read Error!", UpdateStep::VersionRequest, 1, -1, 0},
    {"ModeBelowUpdate", With([](sim::Faults& f) { f.modeByte = 0x8F; }),
     "Device version is not Guide version\nCan't be Updated!", UpdateStep::ModeGate, 1, -1, 0},
    {"VersionEqual", With([](sim::Faults& f) { f.version = 0x0123; }),
     "Device version is equal to File version\nCan't be Updated!", UpdateStep::EqualVersionGate, 1,
     0, 0},
    {"VersionHigher", With([](sim::Faults& f) { f.version = 0x0124; }),
     "Device version is higher than File version\nCan't be Updated!", UpdateStep::HigherVersionGate,
     1, 0, 0},
    {"EraseWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite; }),
     "Device Rom Erase error!", UpdateStep::Erase, kEraseWrite - 1, kBlock, kBlock},
    {"EraseRead", With([](sim::Faults& f) { f.failReadAt = kEraseRead; }),
     "Device Rom Erase error!", UpdateStep::Erase, kEraseWrite, kBlock, kBlock},
    {"DataPacketWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite + 6; }),
     "Device Rom Update error!", UpdateStep::Data, kEraseWrite + 5, kBlock, kBlock},
    {"ProgramWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite + 17; }),
     "Device Rom Write error!", UpdateStep::Program, kEraseWrite + 16, kBlock, kBlock},
    {"ProgramRead", With([](sim::Faults& f) { f.failReadAt = kEraseRead + 1; }),
     "Device Rom Write error!", UpdateStep::Program, kEraseWrite + 17, kBlock, kBlock},
    {"ChecksumWrite", With([](sim::Faults& f) { f.failWriteAt = kEraseWrite + 18; }),
     "Device Checksum Read error!", UpdateStep::ChecksumRequest, kEraseWrite + 17, kBlock, kBlock},
    {"ChecksumRead", With([](sim::Faults& f) { f.failReadAt = kEraseRead + 2; }), "Checksum error!",
     UpdateStep::Checksum, kEraseWrite + 18, kBlock, kBlock},
    {"ChecksumMismatchFirstBlock", With([](sim::Faults& f) { f.wrongChecksumBlock = 0; }),
     "Checksum error!", UpdateStep::Checksum, 20, 0, 0},
    {"ChecksumMismatchLastBlock", With([](sim::Faults& f) { f.wrongChecksumBlock = 34; }),
     "Checksum error!", UpdateStep::Checksum, 666, 34, 34},
    {"ClosingVersionWrite", With([](sim::Faults& f) { f.failWriteAt = 667; }),
     "Firmware version error!", UpdateStep::ClosingVersion, 666, 35, 35},
};

class UpdateFailureTest : public UpdateRig, public ::testing::WithParamInterface<Failure> {};

TEST_P(UpdateFailureTest, EndsWithTheMessageOfTheFailedStep) {
    const Failure& c = GetParam();
    StartWithDevice();
    const UpdateSeen seen = RunUpdate(c.faults);

    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_FALSE(seen.outcome->succeeded);
    EXPECT_EQ(seen.outcome->caption, "Error");
    EXPECT_EQ(seen.outcome->text, c.message);
    EXPECT_EQ(seen.outcome->failedStep, c.step);
    // The message is the table's for that step.
    EXPECT_EQ(seen.outcome->caption, StepInfo(c.step).caption);
    EXPECT_EQ(seen.outcome->text, StepInfo(c.step).text);
    EXPECT_EQ(seen.outcome->block, c.block);
    EXPECT_EQ(Delivered(bus.Traffic()), c.delivered);
    if (c.bar < 0) {
        EXPECT_TRUE(seen.progress.empty());
    } else {
        ASSERT_FALSE(seen.progress.empty());
        EXPECT_EQ(seen.progress.back(), static_cast<unsigned>(c.bar));
    }
    // Only a complete run reports the device's version; the handle stays held.
    EXPECT_TRUE(seen.deviceVersions.empty());
    EXPECT_TRUE(rig.link.Lock()->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Steps, UpdateFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Every block is written and verified when the closing version's answer fails to come: the
// update succeeds, and the version shown is not replaced.
TEST_F(UpdateTest, UnansweredClosingVersionStillSucceeds) {
    StartWithDevice();
    const UpdateSeen seen = RunUpdate(With([](sim::Faults& f) { f.failReadAt = 107; }));

    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_TRUE(seen.outcome->succeeded);
    EXPECT_EQ(seen.outcome->caption, "OK");
    EXPECT_EQ(seen.outcome->text, ExpectedSuccessText(TableSum()));
    EXPECT_EQ(seen.outcome->failedStep, UpdateStep::None);
    EXPECT_TRUE(seen.deviceVersions.empty());
    ASSERT_FALSE(seen.progress.empty());
    EXPECT_EQ(seen.progress.back(), PROGRESS_STEPS);
    EXPECT_EQ(Flash(), Image());
}

// The outcome keeps what the port said of the transfer that failed: the command line tells
// the user which it was.
TEST_F(UpdateTest, TheFailedTransfersKindIsKept) {
    struct Case {
        sim::Faults faults;
        UpdateStep step;
        hid::Result::Kind kind;
    };
    const Case cases[] = {
        {With([](sim::Faults& f) { f.neverAnswer = true; }), UpdateStep::VersionRequest,
         hid::Result::TimedOut},
        {With([](sim::Faults& f) { f.unplugAfterReports = 2; }), UpdateStep::Erase,
         hid::Result::Gone},
        {With([](sim::Faults& f) { f.wrongChecksumBlock = 0; }), UpdateStep::Checksum,
         hid::Result::Ok},
        // Last: the device then waits for the rest of the block's data.
        {With([](sim::Faults& f) { f.failWriteAt = 3; }), UpdateStep::Data, hid::Result::Failed},
    };
    StartWithDevice();
    for (const Case& c : cases) {
        const UpdateSeen seen = RunUpdate(c.faults);
        ReleaseMonitor();
        ASSERT_TRUE(seen.outcome.has_value());
        EXPECT_EQ(seen.outcome->failedStep, c.step);
        EXPECT_EQ(seen.outcome->failure, c.kind) << seen.outcome->text;
        bus.Replug(device);
    }
}

TEST_F(UpdateTest, UnreadVersionErasesNothing) {
    StartWithDevice();
    RunUpdate(With([](sim::Faults& f) { f.failReadAt = 1; }));
    EXPECT_TRUE(Only(bus.Traffic(), [](const sim::Transfer& t) {
                    return IsWriteOf(t, CMD_ROM_ERASE);
                }).empty());
    EXPECT_EQ(bus.Traffic().size(), 2u);
}

TEST_F(UpdateTest, UnreadChecksumIsNotAddedToTheSum) {
    StartWithDevice();
    const UpdateSeen seen = RunUpdate(With([](sim::Faults& f) { f.failReadAt = kEraseRead + 2; }));
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->checksumSum, TableSum(kBlock));
}

TEST_F(UpdateTest, MismatchedChecksumIsInTheSum) {
    StartWithDevice();
    const UpdateSeen seen = RunUpdate(With([](sim::Faults& f) { f.wrongChecksumBlock = 0; }));
    ASSERT_TRUE(seen.outcome.has_value());
    // The sum is the checksum the device reported for block 0, the wrong one.
    const auto reads = Only(bus.Traffic(), IsRead);
    ASSERT_EQ(reads.size(), 4u); // version, erase, program, checksum
    EXPECT_EQ(seen.outcome->checksumSum, AnswerChecksum(reads.back().bytes));
    EXPECT_NE(seen.outcome->checksumSum, EXPECTED_CHECKSUMS[0]);
}

TEST_F(UpdateTest, FailedUpdateStartsAgainFromTheBeginning) {
    StartWithDevice();
    RunUpdate(With([](sim::Faults& f) { f.wrongChecksumBlock = kBlock; }));
    ReleaseMonitor();
    const UpdateSeen seen = RunUpdate();
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->text, ExpectedSuccessText(TableSum()));
    const auto traffic = bus.Traffic();
    ASSERT_GE(traffic.size(), 3u);
    EXPECT_TRUE(IsVersionRequest(traffic[0]));
    EXPECT_EQ(Span(traffic[2], 1, 9),
              (Bytes{0xA5, 0xE3, 0x5A, 0x1C, 0x00, 0x20, 0x00, 0x08, 0x00}));
    EXPECT_EQ(Flash(), Image());
}

// The version gate: an older device goes ahead; the same or a newer version only when the
// request allows it.
struct GateCase {
    std::uint16_t version;
    bool allowEqualOrOlder;
    bool proceeds;
    UpdateStep refusedAt;
};

class UpdateGateTest : public UpdateRig, public ::testing::WithParamInterface<GateCase> {};

TEST_P(UpdateGateTest, OverrideLetsAnEqualOrNewerDeviceThrough) {
    const GateCase& c = GetParam();
    StartWithDevice();
    const UpdateSeen seen = RunUpdate(DeviceFaults(c.version), c.allowEqualOrOlder);
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->caption, c.proceeds ? "OK" : "Error");
    EXPECT_EQ(seen.outcome->succeeded, c.proceeds);
    EXPECT_EQ(seen.outcome->failedStep, c.refusedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateGateTest,
    ::testing::Values(GateCase{0x0122, false, true, UpdateStep::None},
                      GateCase{0x0122, true, true, UpdateStep::None},
                      GateCase{0x0123, false, false, UpdateStep::EqualVersionGate},
                      GateCase{0x0123, true, true, UpdateStep::None},
                      GateCase{0x0124, false, false, UpdateStep::HigherVersionGate},
                      GateCase{0x0124, true, true, UpdateStep::None}),
    [](const auto& info) {
        char name[32];
        std::snprintf(name, sizeof name, "Version%04X%s", info.param.version,
                      info.param.allowEqualOrOlder ? "_Allowed" : "");
        return std::string(name);
    });

struct ModeCase {
    std::uint8_t modeByte;
    bool proceeds;
};

class UpdateModeTest : public UpdateRig, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(UpdateModeTest, UpdateTakesModeBytesFrom0x90) {
    // The monitor recognised the device; the update makes its own test of the mode byte.
    StartWithDevice(DeviceFaults(0x0122, 0x96));
    const UpdateSeen seen = RunUpdate(DeviceFaults(0x0122, GetParam().modeByte));
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->caption, GetParam().proceeds ? "OK" : "Error");
    // A refused mode byte leaves the bar alone.
    EXPECT_EQ(seen.progress.empty(), !GetParam().proceeds);
}

INSTANTIATE_TEST_SUITE_P(ModeBytes, UpdateModeTest,
                         ::testing::Values(ModeCase{0x8F, false}, ModeCase{0x90, true},
                                           ModeCase{0xFF, true}, ModeCase{0x06, false},
                                           ModeCase{0x96, true}),
                         testsupport::ModeByteCaseName());

TEST_F(UpdateTest, DeviceRecognisedByTheMonitorCanStillBeRefused) {
    StartWithDevice(DeviceFaults(0x0122, 0x06));
    const UpdateSeen seen = RunUpdate(DeviceFaults(0x0122, 0x06));
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->text, "Device version is not Guide version\nCan't be Updated!");
    EXPECT_EQ(Delivered(bus.Traffic()), 1u);
}

TEST_F(UpdateTest, NoDeviceNoOutcome) {
    StartWithDevice();
    auto hold = rig.monitor.PauseForUpdate();
    bus.Unplug(device);
    const UpdateSeen seen = RunUpdate();
    hold.Release();

    EXPECT_FALSE(seen.outcome.has_value());
    EXPECT_TRUE(seen.progress.empty());
    EXPECT_FALSE(rig.link.Lock()->IsOpen());
    EXPECT_EQ(bus.OpenHandles(), 0u);
    EXPECT_TRUE(bus.Traffic().empty());

    // The monitor searches again, without a loss to report, and finds the next device.
    ReleaseMonitor();
    bus.SetFaults(device, DeviceFaults(0x0105));
    bus.Replug(device);
    const int at = rig.events.WaitFor(Kind::Recognised, 1);
    ASSERT_EQ(at, 1);
    EXPECT_EQ(rig.events.Entries()[1].event.version, 0x0105);
}

// An event the monitor formed before the update began is no longer current once it has run.
TEST_F(UpdateTest, EventsBeforeTheUpdateAreNotCurrent) {
    StartWithDevice();
    const MonitorEvent before = rig.events.Entries().at(0).event;
    RunUpdate();
    EXPECT_NE(before.epoch, rig.monitor.Epoch());
}

} // namespace
