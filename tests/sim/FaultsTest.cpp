// SPDX-License-Identifier: MIT
#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Outcome = sim::FaultCounter::WriteOutcome;

std::vector<Outcome> Writes(const sim::Faults& faults, int count) {
    sim::FaultCounter counter;
    std::vector<Outcome> outcomes;
    for (int i = 0; i < count; ++i)
        outcomes.push_back(counter.OnWrite(faults));
    return outcomes;
}

TEST(FaultCounter, WriteFaults) {
    sim::Faults none;
    sim::Faults third;
    third.failWriteAt = 3;
    sim::Faults unplug;
    unplug.unplugAfterReports = 2;
    // A refused write is not taken, so it does not count towards the unplug.
    sim::Faults both;
    both.failWriteAt = 1;
    both.unplugAfterReports = 2;

    const Outcome D = Outcome::Deliver, R = Outcome::Refuse, U = Outcome::DeliverThenUnplug;
    EXPECT_EQ(Writes(none, 4), (std::vector<Outcome>{D, D, D, D}));
    EXPECT_EQ(Writes(third, 4), (std::vector<Outcome>{D, D, R, D}));
    EXPECT_EQ(Writes(unplug, 2), (std::vector<Outcome>{D, U}));
    EXPECT_EQ(Writes(both, 3), (std::vector<Outcome>{R, D, U}));
}

TEST(FaultCounter, FailsTheNthReadOnly) {
    sim::Faults faults;
    faults.failReadAt = 2;
    sim::FaultCounter counter;
    EXPECT_FALSE(counter.OnRead(faults));
    EXPECT_TRUE(counter.OnRead(faults));
    EXPECT_FALSE(counter.OnRead(faults));
    EXPECT_EQ(counter.Reads(), 3u);

    counter.Reset();
    EXPECT_FALSE(counter.OnRead(faults));
    EXPECT_TRUE(counter.OnRead(faults));
}

// Writes and reads counted together: the device goes after the n-th transfer, whether that is
// a write (before its answer is read) or a read.
TEST(FaultCounter, UnplugAfterTransfersCountsWritesAndReads) {
    sim::Faults faults;
    faults.unplugAfterTransfers = 3;
    sim::FaultCounter counter;
    EXPECT_EQ(counter.OnWrite(faults), Outcome::Deliver); // 1
    EXPECT_FALSE(counter.OnRead(faults));                 // 2
    EXPECT_FALSE(counter.UnplugsAfterRead(faults));
    EXPECT_EQ(counter.OnWrite(faults), Outcome::DeliverThenUnplug); // 3

    counter.Reset();
    EXPECT_EQ(counter.OnWrite(faults), Outcome::Deliver);
    EXPECT_EQ(counter.OnWrite(faults), Outcome::Deliver);
    EXPECT_FALSE(counter.OnRead(faults));
    EXPECT_TRUE(counter.UnplugsAfterRead(faults)); // the third transfer was this read
}

// A report the device model refuses is a write that fails: counted among the writes, so the
// n-th write stays the n-th, but not taken, so it does not bring an unplug nearer.
TEST(FaultCounter, AReportTheDeviceRefusesCountsAsAWriteNotTaken) {
    sim::Faults faults;
    faults.failWriteAt = 3;
    faults.unplugAfterReports = 2;
    sim::FaultCounter counter;
    EXPECT_EQ(counter.OnWrite(faults), Outcome::Deliver);
    EXPECT_EQ(counter.OnWrite(faults, true), Outcome::Refuse);
    EXPECT_EQ(counter.OnWrite(faults), Outcome::Refuse); // the third write
    EXPECT_EQ(counter.OnWrite(faults), Outcome::DeliverThenUnplug);
    EXPECT_EQ(counter.Writes(), 4u);
    EXPECT_EQ(counter.Delivered(), 2u);
}

} // namespace
