// SPDX-License-Identifier: MIT
// Two of our programs and one device behind the real hidraw driver, each a process of its own:
// while one holds the device (a command line's update, the window's session from its
// identification on), the other finds it busy, says so and sends it nothing; the holder's update
// ends as it would alone, and the hold goes with the process, however it ends.
#include "CliProcess.h"
#include "CoreSession.h"
#include "WireReports.h"

#include "device/Protocol.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using guest::CliRun;
using guest::IsCommand;
using guest::PluggedDevice;
using guest::RunCli;
using tarvex::MonitorEvent;

const char BUSY_REMEDY[] = " (busy): another updater holds the device; try again once it has "
                           "ended.\n";

// A device at full-speed timing, which reports the release once its flash holds it: an update
// takes long enough (well over half a second) for a second program to meet it.
sim::Faults FullSpeedDevice() {
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.releaseImage = tarvex::BuiltInRelease().image;
    faults.releaseVersion = tarvex::FILE_VERSION;
    faults.reportDelayUs = 1000;
    faults.answerDelayUs = 1000;
    return faults;
}

bool HoldsTheRelease(const PluggedDevice& device) {
    const std::size_t size = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    return device.loader.ReadFlash(tarvex::APP_FLASH_BASE, size) ==
           std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE, tarvex::FIRMWARE_IMAGE + size);
}

std::size_t Taken(const PluggedDevice& device) {
    return device.loader.Device().OutputCount();
}

// Reports the device took that are not the monitor's keep-alives.
std::size_t TakenBesidesKeepAlives(const PluggedDevice& device) {
    return Taken(device) - guest::KeepAlives(device);
}

TEST(TwoPrograms, ASecondCommandLineFindsTheDeviceBusyAndSendsItNothing) {
    PluggedDevice device(FullSpeedDevice());
    ASSERT_FALSE(device.node.empty());
    const guest::CliProcess first =
        guest::StartCli("update --force --device " + device.node, "first");
    // It holds the device from its open on, before its first report.
    ASSERT_TRUE(guest::Eventually([&] { return Taken(device) > 0; }));

    const CliRun second = RunCli("update --force", "second");
    const bool firstStillWriting = guest::IsRunning(first);
    EXPECT_EQ(second.code, 2);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "No access to " + device.node + BUSY_REMEDY);

    const CliRun firstRun = guest::WaitCli(first);
    ASSERT_TRUE(firstStillWriting) << "the first ended before the second met it";
    EXPECT_EQ(firstRun.code, 0) << firstRun.err;
    EXPECT_TRUE(HoldsTheRelease(device));

    // The device took one update's reports and nothing more: as many as an update of its own
    // takes now.
    const std::size_t both = Taken(device);
    const CliRun alone = RunCli("update --force --quiet", "alone");
    EXPECT_EQ(alone.code, 0) << alone.err;
    EXPECT_EQ(Taken(device) - both, both);
}

// Killed in the middle of the update, the holder leaves no lock: the next program takes the
// device and writes the whole release.
TEST(TwoPrograms, AHolderKilledLeavesNoLockBehind) {
    PluggedDevice device(FullSpeedDevice());
    ASSERT_FALSE(device.node.empty());
    const guest::CliProcess first = guest::StartCli("update --force", "killed");
    ASSERT_TRUE(guest::Eventually([&] { return Taken(device) > 100; }));
    ASSERT_EQ(kill(first.pid, SIGKILL), 0);
    EXPECT_EQ(guest::WaitCli(first).code, -1);
    EXPECT_FALSE(HoldsTheRelease(device));

    const CliRun next = RunCli("update --force", "next");
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_TRUE(HoldsTheRelease(device));
}

// The window's session holds its device from the identification on: a command line beside it
// is refused and sends nothing, before the click and during the click's update; the session's
// own walk at the click is not refused by its monitor's hold.
TEST(TwoPrograms, ACommandLineBesideTheWindowsSessionIsBusy) {
    PluggedDevice device(guest::DeviceAt(0x0122));
    ASSERT_FALSE(device.node.empty());
    guest::CoreSession session;
    ASSERT_TRUE(session.monitor.Start());
    ASSERT_GE(session.events.WaitFor(MonitorEvent::Kind::Recognised), 0);

    const std::size_t identified = TakenBesidesKeepAlives(device);
    const CliRun beside = RunCli("update --force", "beside");
    EXPECT_EQ(beside.code, 2);
    EXPECT_EQ(beside.err, "No access to " + device.node + BUSY_REMEDY);
    EXPECT_EQ(TakenBesidesKeepAlives(device), identified);

    CliRun during;
    std::size_t beforeDuring = 0;
    std::size_t afterDuring = 0;
    guest::UpdateRecord record;
    // Run from the update's progress, on its thread: the update waits meanwhile, so whatever the
    // device takes in between would be the command line's.
    const tarvex::UpdateRun run = guest::RunUpdate(session, record, 240, [&](unsigned position) {
        if (position != 5) return;
        beforeDuring = Taken(device);
        during = RunCli("update --force", "during");
        afterDuring = Taken(device);
    });
    ASSERT_TRUE(run.Ran()) << hid::Explain(run.openResult);
    EXPECT_EQ(run.outcome.failedStep, tarvex::UpdateStep::None) << run.outcome.text;
    EXPECT_EQ(during.code, 2);
    EXPECT_EQ(during.err, "No access to " + device.node + BUSY_REMEDY);
    EXPECT_EQ(afterDuring, beforeDuring);
    EXPECT_TRUE(HoldsTheRelease(device));
}

// A command line holds the device: the window's session reports it busy, sends it nothing, and
// takes it at a search once the command line has ended.
TEST(TwoPrograms, TheWindowsSessionTakesTheDeviceOnceTheCommandLineHasEnded) {
    PluggedDevice device(FullSpeedDevice());
    ASSERT_FALSE(device.node.empty());
    const guest::CliProcess first = guest::StartCli("update --force", "holder");
    ASSERT_TRUE(guest::Eventually([&] { return Taken(device) > 0; }));

    guest::CoreSession session;
    ASSERT_TRUE(session.monitor.Start());
    const int busy = session.events.WaitFor(MonitorEvent::Kind::Busy);
    ASSERT_GE(busy, 0);
    EXPECT_TRUE(guest::IsRunning(first)) << "busy only while the command line holds it";

    const CliRun firstRun = guest::WaitCli(first);
    EXPECT_EQ(firstRun.code, 0) << firstRun.err;
    EXPECT_TRUE(HoldsTheRelease(device));
    const int shown = session.events.WaitFor(MonitorEvent::Kind::Recognised, busy);
    ASSERT_GT(shown, busy);
    // Its identification, the first the device took after the update (which may be over before
    // the command line's end is seen here): a version request and a checksum request, the last
    // reports but keep-alives.
    const auto identified = [&] {
        std::vector<sim::uhid::Report> sent;
        for (const sim::uhid::Report& r : device.loader.Device().Outputs())
            if (!IsCommand(r, tarvex::CMD_KEEP_ALIVE)) sent.push_back(r);
        return sent.size() >= 2 && IsCommand(sent[sent.size() - 2], tarvex::CMD_READ_VERSION) &&
               IsCommand(sent.back(), tarvex::CMD_READ_CHECKSUM);
    };
    EXPECT_TRUE(guest::Eventually(identified));
    EXPECT_EQ(session.events.At(shown)->version, tarvex::FILE_VERSION);
}

} // namespace
