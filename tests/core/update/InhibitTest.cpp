// SPDX-License-Identifier: MIT
// The update's hold on sleep and shutdown: asked for right before the first erase, once, and
// released when the update ends, however it ends; a run that writes nothing asks nothing.
#include "UpdateRig.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

using namespace testsupport;
using namespace tarvex;

namespace {

using Traffic = std::vector<sim::Transfer>;

const auto CASE_NAME = [](const auto& info) { return std::string(info.param.name); };

std::size_t FirstErase(const Traffic& traffic) {
    const auto erase = std::find_if(traffic.begin(), traffic.end(), [](const sim::Transfer& t) {
        return IsWriteOf(t, CMD_ROM_ERASE);
    });
    return static_cast<std::size_t>(erase - traffic.begin());
}

struct WritingCase {
    const char* name;
    std::function<void(sim::Faults&)> fault; // none: the whole update
};

void PrintTo(const WritingCase& c, std::ostream* os) {
    *os << c.name;
}

const WritingCase WRITING_CASES[] = {
    {"WholeUpdate", nullptr},
    // The checksum answer of the third block never comes: the update ends there.
    {"FailsInTheThirdBlock", [](sim::Faults& f) { f.failReadAt = 2 + 3 * 2 + 2; }},
    {"WrongChecksumOfTheLastBlock", [](sim::Faults& f) { f.wrongChecksumBlock = BLOCK_COUNT - 1; }},
    {"DeviceGoneInTheFirstBlock", [](sim::Faults& f) { f.unplugAfterTransfers = 5; }},
};

class WhileWriting : public UpdateRig, public ::testing::WithParamInterface<WritingCase> {};

TEST_P(WhileWriting, TheHoldSpansTheBlocksAndEndsWithTheUpdate) {
    StartWithDevice();
    sim::Faults faults = DeviceFaults();
    if (GetParam().fault) GetParam().fault(faults);
    RunUpdate(faults);
    const Traffic traffic = bus.Traffic();

    const auto holds = inhibitor.Holds();
    ASSERT_EQ(holds.size(), 1u);
    // Taken with the version request answered and no erase sent yet.
    EXPECT_EQ(holds[0].takenAt, FirstErase(traffic));
    EXPECT_GE(holds[0].takenAt, 2u);
    // Released with the update's last transfer behind it: nothing was written after.
    ASSERT_TRUE(holds[0].releasedAt.has_value());
    EXPECT_EQ(*holds[0].releasedAt, traffic.size());
}

INSTANTIATE_TEST_SUITE_P(Inhibit, WhileWriting, ::testing::ValuesIn(WRITING_CASES), CASE_NAME);

struct RefusedCase {
    const char* name;
    sim::Faults faults;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

const RefusedCase REFUSED_CASES[] = {
    {"SameVersion", DeviceFaults(0x0123)},
    {"NewerVersion", DeviceFaults(0x0200)},
    {"ModeByteNotForUpdates", DeviceFaults(0x0122, 0x06)},
};

class Refused : public UpdateRig, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, AsksTheSystemNothing) {
    StartWithDevice();
    const UpdateSeen seen = RunUpdate(GetParam().faults);
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_FALSE(seen.outcome->succeeded);
    EXPECT_TRUE(inhibitor.Holds().empty());
}

INSTANTIATE_TEST_SUITE_P(Inhibit, Refused, ::testing::ValuesIn(REFUSED_CASES), CASE_NAME);

// The stop asked for before the first erase: nothing is written, and nothing is held.
TEST(Inhibit, StopBeforeTheFirstEraseAsksTheSystemNothing) {
    MonitorRig rig;
    rig.bus.PlugDevice(DeviceFaults());
    sim::RecordingInhibitor inhibitor{rig.bus};
    BootLoaderLink link(rig.port);
    UpdateObserver observer;
    observer.stopRequested = [] { return true; };
    UpdateRequest request;
    request.inhibitor = &inhibitor;
    const UpdateRun run = RunUpdate(link, rig.clock, request, observer);
    ASSERT_TRUE(run.Ran());
    EXPECT_EQ(run.outcome.failedStep, UpdateStep::Stopped);
    EXPECT_TRUE(inhibitor.Holds().empty());
}

} // namespace
