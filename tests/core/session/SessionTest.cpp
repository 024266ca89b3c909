// SPDX-License-Identifier: MIT
// The session as both windows run it: the monitor fills the view, a click runs the update on a
// worker with the monitor held off until the closing message is dismissed, the Shift key is
// taken as it was at the click, a click whose search finds no device shows the device gone, a
// worker that cannot start leaves the window as it was, and a close waits for the update.
#include "SessionRig.h"

#include "testsupport/ReleaseTexts.h"
#include "testsupport/Wire.h"

#include "session/NextView.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace {

using namespace sessiontest;
using namespace testsupport;
using namespace tarvex;

class SessionTest : public ::testing::Test {
protected:
    explicit SessionTest(Session::ThreadStarter start = &Session::StartThread)
        : rig(std::move(start)) {}

    // Plugs a device, starts the session and waits until the window shows it recognised.
    void StartWithDevice(const sim::Faults& faults = DeviceFaults()) {
        device = rig.bus.PlugDevice(faults);
        ASSERT_TRUE(rig.session.Start());
        ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().updateEnabled; }));
    }
    bool MessageShown() {
        return rig.PumpUntil([this] { return rig.View().message.has_value(); });
    }
    std::size_t KeepAlives() const { return Only(rig.bus.Traffic(), IsKeepAlive).size(); }

    SessionRig rig;
    sim::InterfaceId device = 0;
};

TEST_F(SessionTest, FirstViewIsDrawnBeforeTheMonitorStarts) {
    ASSERT_TRUE(rig.session.Start());
    ASSERT_EQ(rig.Draws().size(), 1u);
    EXPECT_EQ(rig.Draws()[0],
              InitialView(rig.port.NoAccessHint().field, rig.port.BusyHint().field, FILE_VERSION));
    EXPECT_TRUE(rig.session.IsMonitorRunning());
}

// The port's advice is asked again for each refusal: it may name what the port learnt from the
// node it was refused (the Linux port's remedy depends on it).
TEST_F(SessionTest, ARefusedDeviceShowsThePortsAdviceAsItIsThen) {
    ASSERT_TRUE(rig.session.Start());
    rig.port.Advise({"No access: join the group plugdev", "add the user to plugdev."});
    sim::InterfaceSpec refused = sim::DeviceSpec();
    refused.openResult = hid::Result::NoAccess;
    rig.bus.Plug(refused);
    ASSERT_TRUE(rig.PumpUntil(
        [this] { return rig.View().deviceName == "No access: join the group plugdev"; }));
    EXPECT_FALSE(rig.View().updateEnabled);
    EXPECT_TRUE(rig.View().deviceVersion.empty());
}

TEST_F(SessionTest, AClickUpdatesAndTheMonitorWaitsForTheDismissal) {
    StartWithDevice();
    rig.clock.ClearWaits();
    rig.session.ClickUpdate(false);
    EXPECT_TRUE(rig.View().waitCursor);
    ASSERT_TRUE(MessageShown());

    EXPECT_EQ(rig.View().message->caption, "OK");
    EXPECT_EQ(rig.View().message->text, ExpectedSuccessText());
    EXPECT_FALSE(rig.View().waitCursor);
    EXPECT_EQ(rig.View().progressPosition, PROGRESS_STEPS);
    EXPECT_EQ(rig.View().progressRange, PROGRESS_STEPS);
    EXPECT_EQ(Only(rig.clock.Waits(), [](auto w) { return w == UPDATE_SETTLE_WAIT; }).size(), 1u);
    // Each report of the update was drawn: the bar stepped through every position.
    std::vector<unsigned> positions;
    for (const WindowView& view : rig.Draws())
        if (view.progressRange == PROGRESS_STEPS &&
            (positions.empty() || positions.back() != view.progressPosition))
            positions.push_back(view.progressPosition);
    EXPECT_EQ(positions.size(), PROGRESS_STEPS + 1);

    // While the message is up the monitor makes its passes and writes nothing.
    rig.bus.ClearTraffic();
    const std::size_t waits = rig.clock.Waits().size();
    ASSERT_TRUE(WaitUntil([&] { return rig.clock.Waits().size() >= waits + 5; }));
    EXPECT_EQ(KeepAlives(), 0u);

    rig.session.DismissMessage();
    EXPECT_FALSE(rig.View().busy);
    EXPECT_TRUE(WaitUntil([this] { return KeepAlives() > 0; }));
}

// The message box names the failed step only; the window's log gets the block and the
// system's reason beside it, and a success logs nothing.
TEST_F(SessionTest, AFailedTransferIsLoggedWithItsBlockAndReason) {
    sim::Faults faults = DeviceFaults();
    faults.refused = {sim::BlockRequest::Program, 17};
    StartWithDevice(faults);
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(rig.View().message->text, "Device Rom Write error!");
    ASSERT_EQ(rig.Logged().size(), 1u);
    const std::string line = rig.Logged()[0];
    EXPECT_EQ(line.rfind("program of block 17: ", 0), 0u) << line;
    EXPECT_GT(line.size(), std::string("program of block 17: ").size()) << line;
    rig.session.DismissMessage();

    rig.bus.SetFaults(device, DeviceFaults());
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(rig.View().message->caption, "OK");
    EXPECT_EQ(rig.Logged().size(), 1u);
}

// Another of our programs (another port on the bus) holds the device: the window shows the
// port's busy hint and sends the device nothing, and takes it at its first search once it is
// free.
TEST_F(SessionTest, ADeviceAnotherProgramHoldsIsShownBusyAndTakenOnceFree) {
    device = rig.bus.PlugDevice(DeviceFaults());
    sim::SimPort otherProgram(rig.bus);
    hid::Opened held = otherProgram.Open(rig.bus.PathOf(device));
    ASSERT_EQ(held.result, hid::Result::Ok);
    ASSERT_TRUE(rig.session.Start());
    ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().deviceName == rig.View().busyText; }));
    EXPECT_EQ(rig.View().busyText, rig.port.BusyHint().field);
    EXPECT_FALSE(rig.View().updateEnabled);
    // Searches go on meanwhile, and none reaches the device.
    const unsigned attempts = rig.bus.OpenAttempts(device);
    ASSERT_TRUE(WaitUntil([&] { return rig.bus.OpenAttempts(device) >= attempts + 2; }));
    EXPECT_TRUE(rig.bus.Traffic().empty());
    EXPECT_EQ(rig.bus.Opens(device), 1u);

    held.handle.reset();
    ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().updateEnabled; }));
    EXPECT_EQ(rig.View().deviceName, DEVICE_NAME_TEXT);
}

// While the window holds the device, from its identification through the click's update,
// another program finds it busy; the window's own walk at the click is not refused by its own
// monitor's hold, and the update ends as it would alone.
TEST_F(SessionTest, TheWindowHoldsItsDeviceAgainstAnotherProgramButNotAgainstItself) {
    StartWithDevice();
    sim::SimPort otherProgram(rig.bus);
    EXPECT_EQ(otherProgram.Open(rig.bus.PathOf(device)).result, hid::Result::Busy);
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(rig.View().message->caption, "OK");
    // The update's handle holds it until the message is dismissed and beyond.
    EXPECT_EQ(otherProgram.Open(rig.bus.PathOf(device)).result, hid::Result::Busy);
    EXPECT_EQ(rig.bus.ReadFlash(device, APP_FLASH_BASE, std::size_t{BLOCK_COUNT} * BLOCK_SIZE),
              std::vector<std::uint8_t>(FIRMWARE_IMAGE,
                                        FIRMWARE_IMAGE + std::size_t{BLOCK_COUNT} * BLOCK_SIZE));
    rig.session.DismissMessage();
}

// The key is taken at the click and handed to the worker by value: nothing reads it later.
TEST_F(SessionTest, ShiftAtTheClickDecidesTheVersionGate) {
    StartWithDevice(DeviceFaults(0x0123));
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(rig.View().message->text,
              "Device version is equal to File version\nCan't be Updated!");
    rig.session.DismissMessage();

    rig.session.ClickUpdate(true);
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(rig.View().message->caption, "OK");
}

// A session handed another release shows that release's version and writes it: the file
// version, the version gate and the success text all come from the release handed over.
TEST(SessionRelease, TheReleaseShownIsTheReleaseWritten) {
    Release release = BuiltInRelease();
    release.version = 0x0200;
    SessionRig rig(&Session::StartThread, release);
    rig.bus.PlugDevice(DeviceFaults(0x0123)); // the built-in release's own version
    ASSERT_TRUE(rig.session.Start());
    EXPECT_EQ(rig.View().fileVersion, "V2.00");
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.View().updateEnabled; }));
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.View().message.has_value(); }));
    EXPECT_EQ(rig.View().message->caption, "OK") << rig.View().message->text;
    EXPECT_EQ(rig.View().message->text, ExpectedSuccessText(TableSum(), "V2.00"));
    EXPECT_EQ(rig.View().fileVersion, "V2.00");
}

// A device with the mode byte 0x95 is not recognised, though the update's own mode test would
// let it through: a click sent to the disabled button (as automation can) writes nothing.
TEST_F(SessionTest, AClickOnAnUnrecognisedDeviceWritesNothing) {
    device = rig.bus.PlugDevice(DeviceFaults(0x0122, 0x95));
    ASSERT_TRUE(rig.session.Start());
    ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().deviceName == UNKNOWN_DEVICE_TEXT; }));
    const std::size_t before = rig.bus.Traffic().size();
    rig.session.ClickUpdate(true);
    EXPECT_FALSE(rig.View().busy);
    EXPECT_FALSE(rig.View().waitCursor);
    rig.session.Stop();
    const auto traffic = rig.bus.Traffic();
    for (std::size_t i = before; i < traffic.size(); ++i)
        EXPECT_TRUE(IsKeepAlive(traffic[i])) << "transfer " << i;
    EXPECT_EQ(Only(traffic, IsVersionRequest).size(), 1u); // the identification's
}

// The device went before the click, and the window had not yet heard: the click's search finds
// nothing, and the window shows what it shows after a loss, with no message. The monitor finds
// the device again once it is back.
TEST_F(SessionTest, DeviceGoneAtTheClickShowsItGone) {
    StartWithDevice();
    rig.bus.Unplug(device);
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(rig.PumpUntil([this] { return !rig.View().busy; }));
    EXPECT_EQ(rig.View().deviceName, "");
    EXPECT_EQ(rig.View().deviceVersion, "");
    EXPECT_FALSE(rig.View().updateEnabled);
    EXPECT_EQ(rig.View().progressPosition, 0u);
    EXPECT_FALSE(rig.View().waitCursor);
    for (const WindowView& view : rig.Draws())
        EXPECT_FALSE(view.message.has_value());

    rig.bus.Replug(device);
    ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().updateEnabled; }));
    EXPECT_EQ(rig.View().deviceName, DEVICE_NAME_TEXT);
}

TEST_F(SessionTest, CloseDuringAnUpdateWaitsForItsEndAndMessage) {
    StartWithDevice();
    rig.session.ClickUpdate(false);
    rig.session.RequestClose(2);
    EXPECT_FALSE(rig.View().endWith.has_value());
    ASSERT_TRUE(MessageShown());
    EXPECT_FALSE(rig.View().endWith.has_value());
    EXPECT_TRUE(rig.session.IsMonitorRunning());

    rig.session.DismissMessage();
    EXPECT_EQ(rig.View().endWith, 2);
    EXPECT_FALSE(rig.session.IsMonitorRunning());
    // Nothing is drawn once the window has ended.
    const std::size_t draws = rig.Draws().size();
    rig.session.ClickUpdate(false);
    rig.session.Deliver(MonitorEvent{MonitorEvent::Kind::Lost, 0, rig.View().epoch});
    EXPECT_EQ(rig.Draws().size(), draws);
}

// The program told to end during an update: the update runs to its end, and the window ends
// with it, the closing message not waited for. The system's hold is released by then.
TEST_F(SessionTest, EndDuringAnUpdateEndsOnceTheUpdateHasEnded) {
    StartWithDevice();
    rig.session.ClickUpdate(false);
    rig.session.RequestEnd(2);
    EXPECT_FALSE(rig.View().endWith.has_value());
    EXPECT_TRUE(rig.session.IsUpdateWriting());
    ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().endWith.has_value(); }));
    EXPECT_EQ(rig.View().endWith, 2);
    EXPECT_EQ(rig.View().progressPosition, PROGRESS_STEPS);
    rig.session.Stop();
    const auto flash =
        rig.bus.ReadFlash(device, APP_FLASH_BASE, std::size_t{BLOCK_COUNT} * BLOCK_SIZE);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), FIRMWARE_IMAGE));
    const auto holds = rig.inhibitor.Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_TRUE(holds[0].releasedAt.has_value());
}

// The session's end arriving whatever the window said (WM_ENDSESSION): the update stops once
// the block it is writing is verified, and the call returns with whole blocks written.
TEST_F(SessionTest, StopAfterCurrentBlockEndsTheUpdateBetweenBlocks) {
    // Full-speed timing, in real time: the blocks take long enough to stop among them.
    sim::Faults fullSpeed = DeviceFaults();
    fullSpeed.reportDelayUs = 1000;
    fullSpeed.answerDelayUs = 1000;
    rig.bus.SetTimeScale(1);
    StartWithDevice(fullSpeed);
    rig.session.ClickUpdate(false);
    ASSERT_TRUE(rig.PumpUntil([this] { return rig.View().progressPosition >= 2; }));
    rig.session.StopAfterCurrentBlock();
    EXPECT_FALSE(rig.session.IsMonitorRunning());
    // Every block begun was finished, its checksum answer last; the rest was never begun.
    auto traffic = rig.bus.Traffic();
    traffic.erase(traffic.begin(), std::find_if(traffic.begin(), traffic.end(), [](const auto& t) {
                      return IsWriteOf(t, CMD_ROM_ERASE);
                  }));
    const auto erases =
        Only(traffic, [](const sim::Transfer& t) { return IsWriteOf(t, CMD_ROM_ERASE); });
    EXPECT_GE(erases.size(), 2u);
    EXPECT_LT(erases.size(), BLOCK_COUNT);
    EXPECT_EQ(Only(traffic, IsChecksumRequest).size(), erases.size());
    ASSERT_FALSE(traffic.empty());
    EXPECT_TRUE(IsRead(traffic.back()));
    const std::size_t blocks = erases.size() * BLOCK_SIZE;
    const auto flash = rig.bus.ReadFlash(device, APP_FLASH_BASE, blocks);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), FIRMWARE_IMAGE));
    const auto holds = rig.inhibitor.Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_TRUE(holds[0].releasedAt.has_value());
}

std::thread NoThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

class SessionWithoutWorker : public SessionTest {
protected:
    SessionWithoutWorker() : SessionTest(&NoThread) {}
};

// No thread for the update: the window is as it was, not busy, the cursor back, and the monitor
// was never held off.
TEST_F(SessionWithoutWorker, TheWindowRecovers) {
    StartWithDevice();
    const WindowView before = rig.View();
    rig.session.ClickUpdate(false);
    EXPECT_EQ(rig.View(), before);
    EXPECT_TRUE(rig.Draws().rbegin()[1].waitCursor); // it showed while the start was tried
    rig.bus.ClearTraffic();
    EXPECT_TRUE(WaitUntil([this] { return KeepAlives() > 0; }));
}

} // namespace
