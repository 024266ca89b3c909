// SPDX-License-Identifier: MIT
// The "Update" button's action on the Linux HID port, against a virtual device behind the real
// hidraw driver: a whole update, the device pulled out at chosen points, and a device that
// stops answering. The monitor runs throughout, as it does under a window.
#include "CoreSession.h"
#include "WireReports.h"

#include "testsupport/ReleaseTexts.h"

#include "device/Protocol.h"
#include "device/Version.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using guest::CoreSession;
using guest::IsCommand;
using guest::PluggedDevice;
using guest::UpdateRecord;
using tarvex::MonitorEvent;

// Guards on the update's return: a whole update takes seconds, a failing one ends at one read
// bound past where it failed.
constexpr int kWholeUpdateGuard = 300;
constexpr int kFailingUpdateGuard = 120;

using testsupport::TableSum;

std::string SuccessTextWithTableSum() {
    return testsupport::ExpectedSuccessText();
}

// The reports the device took after the first `from`.
std::vector<sim::uhid::Report> OutputsAfter(const PluggedDevice& device, size_t from) {
    const std::vector<sim::uhid::Report> all = device.loader.Device().Outputs();
    return std::vector<sim::uhid::Report>(all.begin() + std::min(from, all.size()), all.end());
}

// A device found and shown by the monitor, ready for "Update".
struct ShownDevice {
    explicit ShownDevice(const sim::Faults& faults = guest::DeviceAt(0x0122)) : device(faults) {
        EXPECT_TRUE(session.monitor.Start());
        EXPECT_GE(session.events.WaitFor(MonitorEvent::Kind::Recognised), 0);
    }
    PluggedDevice device;
    CoreSession session; // after the device: the monitor stops before the device goes
};

TEST(KernelUpdate, CompleteUpdateProgramsTheImage) {
    ShownDevice shown;
    PluggedDevice& device = shown.device;
    tarvex::Monitor::Pause hold = guest::HoldMonitorAndSettle(shown.session, device);
    const size_t before = device.loader.Device().OutputCount();
    const size_t answersBefore = device.loader.Device().InputCount();

    UpdateRecord record;
    tarvex::UpdateRun run = guest::RunUpdate(shown.session, record, kWholeUpdateGuard);
    hold.Release();

    ASSERT_TRUE(run.Ran()) << "the walk found the device";
    EXPECT_TRUE(run.outcome.succeeded);
    EXPECT_EQ(run.outcome.caption, "OK");
    EXPECT_EQ(run.outcome.text, SuccessTextWithTableSum());
    EXPECT_EQ(run.outcome.checksumSum, TableSum());

    // 1 version request, 35 blocks of erase, 16 data packets, program and checksum request,
    // 1 closing version request; an answer to all but the data packets.
    const std::vector<sim::uhid::Report> update = OutputsAfter(device, before);
    EXPECT_EQ(update.size(), 667u) << "reports written by the update";
    EXPECT_EQ(device.loader.Device().InputCount() - answersBefore, 107u) << "answers read";
    ASSERT_GE(update.size(), 21u);
    EXPECT_TRUE(IsCommand(update.front(), tarvex::CMD_READ_VERSION));
    EXPECT_TRUE(IsCommand(update[1], tarvex::CMD_ROM_ERASE));
    EXPECT_EQ(0, std::memcmp(update[2].data, tarvex::FIRMWARE_IMAGE, 64)) << "first data packet";
    EXPECT_TRUE(IsCommand(update[18], tarvex::CMD_ROM_WRITE));
    EXPECT_TRUE(IsCommand(update[19], tarvex::CMD_READ_CHECKSUM));
    EXPECT_TRUE(IsCommand(update.back(), tarvex::CMD_READ_VERSION));
    const size_t imageSize = tarvex::BLOCK_COUNT * tarvex::BLOCK_SIZE;
    EXPECT_EQ(
        device.loader.ReadFlash(tarvex::APP_FLASH_BASE, imageSize),
        std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE, tarvex::FIRMWARE_IMAGE + imageSize));
    EXPECT_EQ(device.loader.Programs(), tarvex::BLOCK_COUNT);

    ASSERT_FALSE(record.positions.empty());
    EXPECT_EQ(record.positions.front(), 0u);
    EXPECT_EQ(record.LastPosition(), 36);
    EXPECT_EQ(record.range, 36u);
    EXPECT_EQ(record.closingVersion, std::optional<std::uint16_t>(0x0122));

    // Once the closing message is dismissed the monitor keeps alive the handle the walk left.
    const size_t keepAlives = guest::KeepAlives(device);
    run.pause.Release();
    EXPECT_TRUE(guest::Eventually([&] { return guest::KeepAlives(device) > keepAlives; }));
}

// The device answers the identification's whole-image checksum request half a second after the
// read waiting for it gave up, and "Update" is clicked as soon as the device is shown. The
// kernel hands that answer to every handle open on the node when it comes: the update waits it
// out and drops it before it opens its own, so each of its commands reads its own answer.
TEST(KernelUpdate, LateAnswerToTheIdentificationIsNotTakenByTheUpdate) {
    sim::Faults late = guest::DeviceAt(0x0122);
    late.lateAnswerAt = 2;
    late.lateAnswerAfterMs = 500;
    ShownDevice shown(late);
    PluggedDevice& device = shown.device;

    UpdateRecord record;
    tarvex::UpdateRun run = guest::RunUpdate(shown.session, record, kWholeUpdateGuard);
    ASSERT_TRUE(run.Ran());
    EXPECT_TRUE(run.outcome.succeeded) << run.outcome.text;
    EXPECT_EQ(run.outcome.text, SuccessTextWithTableSum());
    const size_t imageSize = tarvex::BLOCK_COUNT * tarvex::BLOCK_SIZE;
    EXPECT_EQ(
        device.loader.ReadFlash(tarvex::APP_FLASH_BASE, imageSize),
        std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE, tarvex::FIRMWARE_IMAGE + imageSize));

    // The update's 667 reports are the last the device took (the monitor is still paused);
    // the late answer went out before the first of them, its version request, came.
    const size_t outputs = device.loader.Device().OutputCount();
    ASSERT_GE(outputs, 2u + 667u);
    EXPECT_TRUE(
        IsCommand(device.loader.Device().Outputs()[outputs - 667], tarvex::CMD_READ_VERSION));
    const std::vector<sim::uhid::UhidEvent> events = device.loader.Device().Events();
    size_t inputsSeen = 0;
    size_t outputsSeen = 0;
    size_t lateAt = events.size();
    size_t updateAt = events.size();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == sim::uhid::UhidEvent::Input && ++inputsSeen == 2) lateAt = i;
        if (events[i].kind == sim::uhid::UhidEvent::Output && ++outputsSeen == outputs - 666)
            updateAt = i;
    }
    EXPECT_LT(lateAt, updateAt);
}

// The device pulled out at a chosen report of the update: the update names the step that
// failed, and the monitor notices the loss once the message has been dismissed. Pulled out
// before the closing version's answer, every block is on the device and verified: the update
// succeeds, the bar full.
struct UnplugCase {
    unsigned afterReport; // counted from the update's version request
    const char* message;  // null: the confirmation
    int progress;
};

class KernelUnplug : public ::testing::TestWithParam<UnplugCase> {};

TEST_P(KernelUnplug, UpdateNamesTheStepAndMonitorSeesTheLoss) {
    const UnplugCase& c = GetParam();
    ShownDevice shown;
    PluggedDevice& device = shown.device;
    tarvex::Monitor::Pause hold = guest::HoldMonitorAndSettle(shown.session, device);
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.unplugAfterReports = c.afterReport;
    device.loader.SetFaults(faults);
    const size_t before = device.loader.Device().OutputCount();
    const size_t eventsBefore = shown.session.events.Count();

    UpdateRecord record;
    tarvex::UpdateRun run = guest::RunUpdate(shown.session, record, kFailingUpdateGuard);
    hold.Release();
    ASSERT_TRUE(run.Ran());
    EXPECT_EQ(run.outcome.succeeded, c.message == nullptr);
    EXPECT_EQ(run.outcome.caption, c.message ? "Error" : "OK");
    EXPECT_EQ(run.outcome.text, c.message ? c.message : SuccessTextWithTableSum());
    EXPECT_FALSE(device.loader.IsPlugged());
    EXPECT_EQ(OutputsAfter(device, before).size(), c.afterReport) << "nothing after the last";
    EXPECT_EQ(record.LastPosition(), c.progress);
    EXPECT_EQ(shown.session.events.Count(), eventsBefore) << "nothing reported while paused";

    run.pause.Release(); // the message box dismissed
    const auto lost = shown.session.events.At(
        shown.session.events.WaitFor(MonitorEvent::Kind::Lost, eventsBefore));
    ASSERT_TRUE(lost) << "the monitor saw the loss";
    EXPECT_EQ(lost->epoch, shown.session.monitor.Epoch());
    EXPECT_FALSE(shown.session.link.Lock()->IsOpen());
}

// Report n of the update: 1 is the version request; block b's erase is 2 + 19b, its program
// command 19 + 19b, its checksum request 20 + 19b; the closing version request is 667. The
// device goes right after taking a command whose answer the update then waits for, so the
// step that fails is certain: the kernel takes a write into uhid's queue before the device
// sees it, and a data packet's failure could land on any of the packets written meanwhile.
INSTANTIATE_TEST_SUITE_P(Reports, KernelUnplug,
                         ::testing::Values(UnplugCase{2 + 19 * 5, "Device Rom Erase error!", 5},
                                           UnplugCase{19 + 19 * 10, "Device Rom Write error!", 10},
                                           UnplugCase{20 + 19 * 20, "Checksum error!", 20},
                                           UnplugCase{2 + 19 * 35, nullptr, 36}));

// A device that stops answering, before the update or in its middle: the update ends at the
// read that waited, within the read bound, with nothing written after that command.
struct SilenceCase {
    const char* name;
    std::optional<unsigned> silentFromProgress; // none: silent before the update starts
    const char* message;
    size_t reportsTaken;
    int progress;
};

class KernelSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(KernelSilence, UpdateEndsAtTheUnansweredRead) {
    const SilenceCase& c = GetParam();
    ShownDevice shown;
    PluggedDevice& device = shown.device;
    tarvex::Monitor::Pause hold = guest::HoldMonitorAndSettle(shown.session, device);
    sim::Faults silent = guest::DeviceAt(0x0122);
    silent.neverAnswer = true;
    if (!c.silentFromProgress) device.loader.SetFaults(silent);
    const size_t before = device.loader.Device().OutputCount();

    // The progress call comes between the block's checksum answer and the next block's erase,
    // while the device has nothing in hand.
    UpdateRecord record;
    tarvex::UpdateRun run =
        guest::RunUpdate(shown.session, record, kFailingUpdateGuard, [&](unsigned position) {
            if (c.silentFromProgress == position) device.loader.SetFaults(silent);
        });
    hold.Release();
    ASSERT_TRUE(run.Ran());
    EXPECT_EQ(run.outcome.caption, "Error");
    EXPECT_EQ(run.outcome.text, c.message);
    EXPECT_EQ(record.LastPosition(), c.progress);
    const std::vector<sim::uhid::Report> update = OutputsAfter(device, before);
    EXPECT_EQ(update.size(), c.reportsTaken);
    ASSERT_FALSE(update.empty());
    EXPECT_TRUE(IsCommand(update.back(),
                          c.silentFromProgress ? tarvex::CMD_ROM_ERASE : tarvex::CMD_READ_VERSION));
    EXPECT_TRUE(device.loader.IsPlugged());
}

INSTANTIATE_TEST_SUITE_P(
    Points, KernelSilence,
    ::testing::Values(
        SilenceCase{"BeforeTheUpdate", std::nullopt, "Device version Read Error!", 1, -1},
        SilenceCase{"AfterBlock12", 12u, "Device Rom Erase error!", 1 + 19 * 12 + 1, 12}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

} // namespace
