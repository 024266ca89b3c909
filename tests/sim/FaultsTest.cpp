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

} // namespace
