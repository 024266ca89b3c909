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

// The click's update gives up on block 0's checksum read; once the closing message is
// dismissed, the monitor's keep-alive is refused while the device stays plugged, and the
// monitor closes the handle, reports the device lost and walks again. The checksum answer comes
// once the new handle is open: it is waited for and dropped there before the identification's
// version request, which reads its own answer, so the device is recognised again with the
// version it reports.
TEST_F(LateAnswer, ToAnUpdateIsNotTakenAfterTheMonitorLetItGo) {
    bus.SetTimeScale(ACROSS_CLOSE_TIME_SCALE);
    StartWithDevice();
    // Block 0's checksum answer, after the version, erase and program answers, comes late.
    sim::Faults late = DeviceFaults();
    late.lateAnswerAt = 4;
    late.lateAnswerAfterMs = ACROSS_CLOSE_LATE_MS;
    const UpdateSeen seen = RunUpdate(late);
    ASSERT_TRUE(seen.outcome.has_value());
    EXPECT_EQ(seen.outcome->failedStep, UpdateStep::Checksum);
    EXPECT_EQ(seen.outcome->failure, hid::Result::TimedOut);
    const std::uint32_t blockZero = bus.Checksum(device, APP_FLASH_BASE, 1);
    ASSERT_EQ(blockZero, BuiltInRelease().checksums[0]);

    // From here the device refuses its next report and takes its time over each; the answer
    // still to come comes all the same.
    bus.SetFaults(device, LateAnswerThenRefusedReport(0, 1));
    bus.ClearTraffic();
    const std::size_t before = rig.events.Count();
    ReleaseMonitor();
    const int lost = rig.events.WaitFor(MonitorEvent::Kind::Lost, before);
    ASSERT_GE(lost, 0);
    ASSERT_TRUE(WaitUntil([&] { return rig.events.Count() > static_cast<std::size_t>(lost) + 1; }));
    rig.monitor.Stop();
    const MonitorEvent again = rig.events.Entries().at(lost + 1).event;
    EXPECT_EQ(again.kind, MonitorEvent::Kind::Recognised);
    EXPECT_EQ(again.version, 0x0122);

    // The refused keep-alive on the update's handle; on the new one, the late answer read and
    // dropped before anything is written, then the version request and its own answer.
    const auto traffic = bus.Traffic();
    ASSERT_GE(traffic.size(), 1u);
    EXPECT_TRUE(IsWriteOf(traffic[0], CMD_KEEP_ALIVE) && !traffic[0].ok);
    const DrainedBeforeWriting drained = DrainedOnTheNextHandle(traffic, traffic[0].handle);
    EXPECT_EQ(drained.start, 1u);
    ASSERT_EQ(drained.answers.size(), 1u);
    EXPECT_EQ(AnswerChecksum(drained.answers[0].bytes), blockZero);
    const auto firstWrite = traffic.begin() + static_cast<std::ptrdiff_t>(drained.firstWrite);
    ASSERT_GE(traffic.end() - firstWrite, 2);
    EXPECT_TRUE(IsVersionRequest(firstWrite[0]));
    EXPECT_TRUE(IsRead(firstWrite[1]) && firstWrite[1].ok);
    EXPECT_EQ(AnswerVersion(firstWrite[1].bytes), 0x0122);
}

} // namespace
