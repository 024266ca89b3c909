// SPDX-License-Identifier: MIT
// The device pulled out after each one of the 774 transfers of a complete update in turn:
// every run ends with the message of the step that was under way, nothing hangs, the monitor
// sees the loss and identifies the device once it is back, and a last update succeeds.
#include "UpdateRig.h"

using namespace testsupport;
using namespace tarvex;

namespace {

using Kind = MonitorEvent::Kind;

// The message that ends an update whose transfer number n (from 0) is the first to fail.
std::vector<std::string> MessagesByTransfer() {
    std::vector<std::string> messages;
    auto add = [&](int count, const char* message) {
        messages.insert(messages.end(), count, message);
    };
    add(2, "Device version Read Error!");
    for (std::uint32_t block = 0; block < BLOCK_COUNT; ++block) {
        add(2, "Device Rom Erase error!");
        add(16, "Device Rom Update error!");
        add(2, "Device Rom Write error!");
        add(1, "Device Checksum Read error!");
        add(1, "Checksum error!");
    }
    add(1, "Firmware version error!");
    // Gone before the closing version's answer: every block is written and verified.
    add(1, "");
    return messages;
}

// Many monitor passes per cut: the waits are shortened further than elsewhere.
constexpr double kFastClock = 0.002;

class UnplugTest : public UpdateRig {
protected:
    UnplugTest() : UpdateRig(kFastClock) {}

    // The closing message dismissed; the monitor's next keep-alive finds the device gone, and
    // once it is back (well behaved) the monitor identifies it again.
    void LoseAndReplug() {
        const std::size_t from = rig.events.Count();
        ReleaseMonitor();
        const int lost = rig.events.WaitFor(Kind::Lost, from);
        ASSERT_GE(lost, 0);
        EXPECT_EQ(bus.OpenHandles(), 0u);
        bus.SetFaults(device, DeviceFaults());
        bus.Replug(device);
        ASSERT_GE(rig.events.WaitFor(Kind::Recognised, lost + 1), 0);
    }
};

TEST_F(UnplugTest, UnplugAfterEveryTransferOfAnUpdate) {
    const std::vector<std::string> messages = MessagesByTransfer();
    ASSERT_EQ(messages.size(), 774u);
    StartWithDevice();

    for (unsigned gone = 1; gone <= messages.size(); ++gone) {
        SCOPED_TRACE("device gone after transfer " + std::to_string(gone));
        sim::Faults faults = DeviceFaults();
        faults.unplugAfterTransfers = gone;
        const UpdateSeen seen = RunUpdate(faults);

        ASSERT_TRUE(seen.outcome.has_value());
        if (gone < messages.size() && !messages[gone].empty()) {
            EXPECT_EQ(seen.outcome->caption, "Error");
            EXPECT_EQ(seen.outcome->text, messages[gone]);
        } else {
            // Gone before or after the last answer: the update was complete.
            EXPECT_EQ(seen.outcome->caption, "OK");
            EXPECT_EQ(seen.outcome->text, ExpectedSuccessText(TableSum()));
        }
        // The transfers up to the cut went through, and one more was tried.
        const auto traffic = bus.Traffic();
        ASSERT_EQ(traffic.size(), std::min<std::size_t>(gone + 1, messages.size()));
        EXPECT_EQ(Only(traffic, [](const sim::Transfer& t) { return t.ok; }).size(), gone);
        ASSERT_NO_FATAL_FAILURE(LoseAndReplug());
    }

    ReleaseMonitor();
    const UpdateSeen last = RunUpdate();
    ASSERT_TRUE(last.outcome.has_value());
    EXPECT_EQ(last.outcome->text, ExpectedSuccessText(TableSum()));
    EXPECT_EQ(Flash(), Image());
}

// After a run that was cut off in the middle, a second update from the start succeeds.
TEST_F(UnplugTest, FullUpdateAfterInterruptedOnes) {
    StartWithDevice();
    for (unsigned gone : {1u, 9u, 400u, 773u}) {
        SCOPED_TRACE("device gone after transfer " + std::to_string(gone));
        sim::Faults faults = DeviceFaults();
        faults.unplugAfterTransfers = gone;
        RunUpdate(faults);
        ASSERT_NO_FATAL_FAILURE(LoseAndReplug());
    }
    const UpdateSeen seen = RunUpdate();
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->caption, "OK");
    EXPECT_EQ(seen.outcome->text, ExpectedSuccessText(TableSum()));
    EXPECT_EQ(Flash(), Image());
}

} // namespace
