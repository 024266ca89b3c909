// SPDX-License-Identifier: MIT
// The monitor lets a device go while an answer is still to come: that answer is never read as
// the answer to the next identification's request.
#include "MonitorFixture.h"

#include "device/Protocol.h"

#include <cstddef>
#include <vector>

namespace {

using namespace monitortest;

// The identification's whole-image checksum answer comes after its read gave up, the keep-alive
// after it is refused while the device stays plugged, and the monitor closes its handle,
// reports the device lost and walks again. The answer comes once the new handle is open, as
// the system hands it to every handle open then: it is waited for and dropped there before
// the identification's version request, which reads its own answer, so the device is
// recognised again with the version it reports.
TEST_F(MonitorTest, AnswerStillToComeAtACloseIsNotTakenByTheNextIdentification) {
    bus.SetTimeScale(ACROSS_CLOSE_TIME_SCALE);
    const auto device = bus.PlugDevice(LateAnswerThenRefusedReport(2, 3));
    const std::uint32_t wholeImage =
        bus.Checksum(device, tarvex::APP_FLASH_BASE, tarvex::BLOCK_COUNT);
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost), 1);
    ASSERT_TRUE(WaitUntil([&] { return rig.events.Count() >= 3; }));
    rig.monitor.Stop();

    EXPECT_EQ(EventAt(0).version, 0x0122);
    EXPECT_EQ(EventAt(2).kind, Kind::Recognised);
    EXPECT_EQ(EventAt(2).version, 0x0122);

    // The first handle: the identification whose checksum read gave up, and the refused
    // keep-alive. Then the new handle: the late answer read and dropped before anything is
    // written, and the identification, each request followed by its own answer.
    const auto traffic = bus.Traffic();
    ASSERT_GE(traffic.size(), 5u);
    EXPECT_FALSE(traffic[3].ok);
    EXPECT_TRUE(IsWriteOf(traffic[4], tarvex::CMD_KEEP_ALIVE) && !traffic[4].ok);
    const DrainedBeforeWriting drained = DrainedOnTheNextHandle(traffic, traffic[0].handle);
    EXPECT_EQ(drained.start, 5u);
    ASSERT_EQ(drained.answers.size(), 1u);
    EXPECT_EQ(tarvex::AnswerChecksum(drained.answers[0].bytes), wholeImage);

    const auto firstWrite = traffic.begin() + static_cast<std::ptrdiff_t>(drained.firstWrite);
    ASSERT_GE(traffic.end() - firstWrite, 4);
    EXPECT_TRUE(IsVersionRequest(firstWrite[0]));
    EXPECT_TRUE(IsRead(firstWrite[1]) && firstWrite[1].ok);
    EXPECT_EQ(tarvex::AnswerVersion(firstWrite[1].bytes), 0x0122);
    EXPECT_TRUE(IsChecksumRequest(firstWrite[2]));
    EXPECT_TRUE(IsRead(firstWrite[3]) && firstWrite[3].ok);
    EXPECT_EQ(tarvex::AnswerChecksum(firstWrite[3].bytes), wholeImage);
}

} // namespace
