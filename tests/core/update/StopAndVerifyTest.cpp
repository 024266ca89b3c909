// SPDX-License-Identifier: MIT
// The update stopped on request, only ever between blocks, and the read-only verify: one
// checksum request per block, compared with the release's table, nothing erased or written.
#include "testsupport/TestClock.h"
#include "testsupport/Wire.h"

#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "update/Payload.h"
#include "update/UpdateRun.h"
#include "update/Verify.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace tarvex;

namespace {

// Shared by both suites below: a link over the simulated port, driven directly with no monitor or
// worker. Each test gets a fresh one, plugs a device, runs an update or a verify through the link,
// then checks the outcome against the transfers the bus recorded.
class LinkRig : public ::testing::Test {
protected:
    LinkRig() { bus.SetTimeScale(DEFAULT_TIME_SCALE); }

    // A device that reports V1.22 until its flash holds the release, V1.23 after.
    sim::InterfaceId Plug(sim::Faults faults = DeviceFaults()) {
        // Set here over whatever the caller passed, so a case needs to fill in only the fault it
        // is about.
        faults.releaseImage = BuiltInRelease().image;
        faults.releaseVersion = FILE_VERSION;
        const sim::InterfaceId id = bus.PlugDevice(faults);
        // The search leaves the link on this device, so Plug has to come before Update or
        // VerifyFirmware. It is an EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_EQ(link.FindDevice(), WalkResult::Found);
        return id;
    }

    // Runs one update on the device Plug found. With no arguments the stop callback is empty, and
    // the update runs to its end.
    UpdateOutcome Update(const std::function<bool()>& stop = {},
                         const std::function<void(unsigned)>& onProgress = {}) {
        UpdateObserver observer;
        observer.stopRequested = stop;
        observer.progress = [&](unsigned position, unsigned) {
            // Calling an empty std::function throws, and most callers pass none.
            if (onProgress) onProgress(position);
        };
        const UpdateRun run = RunUpdate(link, clock, UpdateRequest{}, observer);
        EXPECT_TRUE(run.Ran());
        return run.outcome;
    }

    // Counts the writes of one command still in the recorded traffic, so the figure covers what
    // came after the last Reset or ClearTraffic.
    unsigned Count(std::uint8_t command) const {
        return static_cast<unsigned>(Only(bus.Traffic(), [&](const sim::Transfer& t) {
                                         return IsWriteOf(t, command);
                                     }).size());
    }

    // The order matters: the port is built on the bus and the link on the port, and they are
    // destroyed in reverse.
    sim::SimBus bus;
    sim::SimPort port{bus};
    BootLoaderLink link{port};
    TestClock clock;
};

using StopTest = LinkRig;

TEST_F(StopTest, AStopBeforeTheFirstEraseSendsNothingButTheVersionRequest) {
    Plug();
    unsigned asks = 0;
    // True from the first ask on. With asks at 1 afterwards, the run asked once, after the version
    // request, and did not ask again.
    const UpdateOutcome outcome = Update([&] { return ++asks > 0; });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.failedStep, UpdateStep::Stopped);
    EXPECT_EQ(outcome.block, 0u);
    EXPECT_EQ(outcome.caption, "Error");
    EXPECT_EQ(outcome.text, "Update stopped before the first block was erased.");
    EXPECT_EQ(asks, 1u);
    EXPECT_EQ(Count(CMD_ROM_ERASE), 0u);
    EXPECT_EQ(Count(CMD_READ_VERSION), 1u);
}

TEST_F(StopTest, AStopAskedDuringABlockTakesEffectOnceThatBlockIsVerified) {
    struct Case {
        unsigned askedAfterProgress; // the stop is asked once the bar reaches this position
        const char* text;
    };
    const Case cases[] = {
        {1,
         "Update stopped after block 1/35.\nThe firmware is incomplete: update the device again."},
        {7,
         "Update stopped after block 7/35.\nThe firmware is incomplete: update the device again."},
        {34,
         "Update stopped after block 34/35.\nThe firmware is incomplete: update the device again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.askedAfterProgress);
        // The link outlives the reset and searches again in Plug. The counts below rely on each
        // case starting with empty traffic.
        bus.Reset();
        Plug();
        bool stop = false;
        // The stop stays set once asked, whatever positions follow. Asked at position 7, it ends
        // the run with outcome.block at 7 and seven erases, seven write commands and seven
        // checksum requests.
        const UpdateOutcome outcome = Update(
            [&] { return stop; }, [&](unsigned p) { stop = stop || p == c.askedAfterProgress; });
        EXPECT_EQ(outcome.failedStep, UpdateStep::Stopped);
        EXPECT_EQ(outcome.block, c.askedAfterProgress);
        EXPECT_EQ(outcome.text, c.text);
        // Every block begun was finished: erased, written, programmed and verified.
        EXPECT_EQ(Count(CMD_ROM_ERASE), c.askedAfterProgress);
        EXPECT_EQ(Count(CMD_ROM_WRITE), c.askedAfterProgress);
        EXPECT_EQ(Count(CMD_READ_CHECKSUM), c.askedAfterProgress);
    }
}

TEST_F(StopTest, AStopAskedDuringTheLastBlockLetsTheUpdateFinish) {
    Plug();
    bool stop = false;
    const UpdateOutcome outcome =
        Update([&] { return stop; }, [&](unsigned p) { stop = stop || p == BLOCK_COUNT; });
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.failedStep, UpdateStep::None);
}

using VerifyTest = LinkRig;

TEST_F(VerifyTest, AnUpdatedDeviceMatchesAndOnlyChecksumRequestsAreSent) {
    const sim::InterfaceId device = Plug();
    ASSERT_TRUE(Update().succeeded);
    // Drops the update's own transfers, so that the writes examined below are the verify's alone.
    bus.ClearTraffic();

    std::vector<unsigned> progress;
    const VerifyOutcome outcome =
        VerifyFirmware(link, BuiltInRelease(), [&](unsigned n) { progress.push_back(n); });
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.blocksRead, BLOCK_COUNT);
    EXPECT_TRUE(outcome.differing.empty());
    EXPECT_EQ(outcome.failedStep, UpdateStep::None);
    ASSERT_EQ(progress.size(), BLOCK_COUNT);
    EXPECT_EQ(progress.back(), BLOCK_COUNT);

    const auto writes = Only(
        bus.Traffic(), [](const sim::Transfer& t) { return t.direction == sim::Direction::Write; });
    ASSERT_EQ(writes.size(), BLOCK_COUNT);
    for (std::uint32_t block = 0; block < BLOCK_COUNT; ++block) {
        SCOPED_TRACE(block);
        EXPECT_TRUE(IsChecksumRequest(writes[block]));
        const std::uint32_t address = BlockAddress(block);
        // Bytes 5 to 9, both ends included: the block's address, lowest byte first, then a count
        // of one block. An address of 0x00012400 would go out as 00 24 01 00, then 01.
        EXPECT_EQ(Span(writes[block], 5, 9), (Bytes{static_cast<std::uint8_t>(address),
                                                    static_cast<std::uint8_t>(address >> 8),
                                                    static_cast<std::uint8_t>(address >> 16),
                                                    static_cast<std::uint8_t>(address >> 24), 1}));
        // Compared with the checksum of the simulated flash itself, so the verify must hand back
        // what the device reported and not the table's value.
        EXPECT_EQ(outcome.reported[block], bus.Checksum(device, address, 1));
    }
}

TEST_F(VerifyTest, BlocksThatDifferAreListed) {
    struct Case {
        const char* name;
        bool updateFirst;
        int wrongBlock;
        std::vector<unsigned> differing;
    };
    std::vector<unsigned> all;
    for (unsigned b = 0; b < BLOCK_COUNT; ++b)
        all.push_back(b);
    const Case cases[] = {
        {"a wrong checksum for block 7", true, 7, {7}},
        {"a wrong checksum for the last block", true, 34, {34}},
        {"a device that never held the release", false, -1, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Reset();
        const sim::InterfaceId device = Plug();
        if (c.updateFirst) {
            ASSERT_TRUE(Update().succeeded);
        }
        // Changed only after the update, which would itself fail on a wrong checksum. Starting
        // from the current faults keeps the release image and version that Plug put in.
        sim::Faults faults = bus.GetFaults(device);
        faults.wrongChecksumBlock = c.wrongBlock;
        bus.SetFaults(device, faults);
        bus.ClearTraffic();

        const VerifyOutcome outcome = VerifyFirmware(link, BuiltInRelease());
        // A difference does not end the verify: all 35 blocks are read and complete stays true.
        // The failed step alone therefore does not tell a differing block from an answer that
        // never came; complete does.
        EXPECT_TRUE(outcome.complete);
        EXPECT_EQ(outcome.differing, c.differing);
        // A block that differs is the update's checksum failure.
        EXPECT_EQ(outcome.failedStep, UpdateStep::Checksum);
        EXPECT_EQ(Count(CMD_ROM_ERASE) + Count(CMD_ROM_WRITE), 0u);
    }
}

// A request that cannot be written ends the verify as it ends an update, and so does an answer
// that does not come.
TEST_F(VerifyTest, AFailedRequestOrReadEndsTheVerifyAtThatBlock) {
    struct Case {
        const char* name;
        sim::Faults faults;
        unsigned blocksRead;
        UpdateStep step;
    };
    sim::Faults silent = DeviceFaults();
    silent.neverAnswer = true;
    sim::Faults cut = DeviceFaults();
    // Each block takes two transfers, a request and its answer, so blocks 0 to 9 use 20 and the
    // 21st is the request for block 10. These figures hold only while the search in Plug makes no
    // transfers of its own.
    cut.unplugAfterTransfers = 2 * 10 + 1; // the request for block 10 taken, its answer lost
    sim::Faults gone = DeviceFaults();
    gone.unplugAfterTransfers = 2 * 10; // the answer for block 9 read, then the device went
    sim::Faults refused = DeviceFaults();
    // Writes are counted from 1, and the verify makes one for each block: blocks 0, 1 and 2 take
    // the first three.
    refused.failWriteAt = 4; // the request for block 3
    const Case cases[] = {{"never answers", silent, 0, UpdateStep::Checksum},
                          {"pulled out at block 10", cut, 10, UpdateStep::Checksum},
                          {"pulled out before block 10", gone, 10, UpdateStep::ChecksumRequest},
                          {"request for block 3 refused", refused, 3, UpdateStep::ChecksumRequest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Reset();
        Plug(c.faults);
        const VerifyOutcome outcome = VerifyFirmware(link, BuiltInRelease());
        EXPECT_FALSE(outcome.complete);
        EXPECT_EQ(outcome.blocksRead, c.blocksRead);
        EXPECT_EQ(outcome.reported.size(), c.blocksRead);
        // These devices were never updated, so the blocks read before the break already differ.
        // The step that broke off the verify is still the one reported, as the two ChecksumRequest
        // cases show.
        EXPECT_EQ(outcome.failedStep, c.step);
    }
}

} // namespace
