// SPDX-License-Identifier: MIT
// An answer that comes after its read gave up is never taken for a later command's.
#include "UpdateRig.h"

#include <algorithm>
#include <vector>

using namespace testsupport;
using namespace tarvex;

namespace {

using LateAnswer = UpdateRig;

// The device answers the identification's whole-image checksum request only after the read
// waiting for it has given up, and the update starts right after the identification. That
// answer reaches every handle open on the device when it comes, so the run waits for it and
// drops it before its walk: every step then reads its own answer.
TEST_F(LateAnswer, ToTheIdentificationIsNotTakenByTheUpdate) {
    device = bus.PlugDevice(LateIdentificationAnswer());
    bus.ClearTraffic();
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_GE(rig.events.WaitFor(MonitorEvent::Kind::Recognised), 0);
    // The version request and its answer, the checksum request and the read that gave up; by
    // the time the test looks, the monitor may have sent keep-alives after them.
    const auto identification = bus.Traffic();
    ASSERT_GE(identification.size(), 4u);
    ASSERT_FALSE(identification[3].ok); // the read that gave up
    EXPECT_TRUE(std::all_of(identification.begin() + 4, identification.end(), IsKeepAlive));
    const std::uint32_t wholeImageBefore = bus.Checksum(device, APP_FLASH_BASE, BLOCK_COUNT);

    sim::Faults slow = DeviceFaults();
    slow.reportDelayUs = LateIdentificationAnswer().reportDelayUs;
    const UpdateSeen seen = RunUpdate(slow);
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_TRUE(seen.outcome->succeeded) << seen.outcome->text;
    EXPECT_EQ(seen.outcome->text, ExpectedSuccessText(TableSum()));
    EXPECT_EQ(Flash(), Image());
    // The late answer was read and dropped on the handle it was asked on before the update's
    // first command, which came on a handle of its own; then the update's 774 transfers.
    const auto traffic = bus.Traffic();
    const auto firstWrite =
        std::find_if(traffic.begin(), traffic.end(),
                     [](const sim::Transfer& t) { return t.direction == sim::Direction::Write; });
    ASSERT_NE(firstWrite, traffic.end());
    EXPECT_TRUE(IsVersionRequest(*firstWrite));
    EXPECT_EQ(traffic.end() - firstWrite, 774);
    EXPECT_NE(firstWrite->handle, identification[0].handle);
    const std::vector<sim::Transfer> drained(traffic.begin(), firstWrite);
    EXPECT_TRUE(std::all_of(drained.begin(), drained.end(), [&](const sim::Transfer& t) {
        return IsRead(t) && t.handle == identification[0].handle;
    }));
    const auto answers = Only(drained, [](const sim::Transfer& t) { return t.ok; });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(AnswerChecksum(answers[0].bytes), wholeImageBefore);
}

} // namespace
