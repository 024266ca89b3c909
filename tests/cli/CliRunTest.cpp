// SPDX-License-Identifier: MIT
// The commands in process, where a test holds the clock and the stop state: --wait keeps to its
// deadline on the clock it is handed; a stop asked for as the first erase goes out, or while
// blocks are written, ends the update between blocks, as the stop handler asks it to; an
// interface that would not open is reported for what it is, and progress names the one in use;
// a HID stack that could not start and a change watch that cannot are said on standard error.
#include "cli/Cli.h"
#include "device/Protocol.h"

#include "testsupport/FailingPort.h"
#include "testsupport/TestClock.h"
#include "testsupport/Wire.h"

#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// A clock that plugs a device in as its n-th wait begins, as someone would while the program
// waits.
class PluggingClock : public testsupport::TestClock {
public:
    PluggingClock(sim::SimBus& bus, unsigned plugAtWait,
                  double scale = testsupport::DEFAULT_TIME_SCALE)
        : TestClock(scale), m_bus(bus), m_plugAt(plugAtWait) {}
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds duration, const std::function<bool()>& wake) override {
        if (++m_waits == m_plugAt) {
            lock.unlock(); // the bus's hint takes the waiter's lock
            m_bus.PlugDevice(DeviceFaults());
            lock.lock();
        }
        return TestClock::WaitFor(cv, lock, duration, wake);
    }
    static sim::Faults DeviceFaults() {
        sim::Faults faults;
        faults.version = 0x0122;
        return faults;
    }

private:
    sim::SimBus& m_bus;
    unsigned m_plugAt;
    unsigned m_waits = 0;
};

// A stream that asks for a stop, as the stop handler does, once a given text has been written
// to it.
class StopWhenSeen : public std::stringbuf {
public:
    StopWhenSeen(std::string text, cli::StopSignal& stop) : m_text(std::move(text)), m_stop(stop) {}

protected:
    int sync() override {
        if (!asked && str().find(m_text) != std::string::npos) asked = m_stop.Request();
        return 0;
    }

private:
public:
    std::optional<cli::StopSignal::Asked> asked;

private:
    std::string m_text;
    cli::StopSignal& m_stop;
};

// Command reports of one command the device took (data packets carry no command header).
unsigned Taken(const sim::SimBus& bus, std::uint8_t command) {
    unsigned taken = 0;
    for (const sim::Transfer& t : bus.Traffic())
        taken += t.direction == sim::Direction::Write && t.ok && t.bytes[1] == 0xA5 &&
                 t.bytes[2] == command && t.bytes[3] == 0x5A && t.bytes[4] == (command ^ 0xFF);
    return taken;
}

struct Rig {
    sim::SimBus bus;
    sim::SimPort port{bus};
    cli::StopSignal stop;
    std::ostringstream out;
};

// A clock whose time moves only when the program waits on it, or when a test moves it (a
// listing that takes long). It can also play a steady stream of hints: each wait then ends
// after `hintEvery`, as another device's hot-plug events would end it.
class ManualClock : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable&, std::unique_lock<std::mutex>&,
                 std::chrono::milliseconds duration, const std::function<bool()>& wake) override {
        m_waits.push_back(duration);
        // A bound, so that a program that never reaches its deadline ends the test.
        if (hintEvery > 0ms && duration > hintEvery && m_waits.size() < 1000) {
            m_now += hintEvery;
            return true;
        }
        m_now += duration;
        return wake();
    }
    void Sleep(std::chrono::milliseconds duration) override { m_now += duration; }
    std::chrono::steady_clock::time_point Now() override { return m_now; }

    void Advance(std::chrono::milliseconds duration) { m_now += duration; }
    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
    }
    const std::vector<std::chrono::milliseconds>& Waits() const { return m_waits; }

    std::chrono::milliseconds hintEvery{0};

private:
    const std::chrono::steady_clock::time_point m_start{std::chrono::hours(1)};
    std::chrono::steady_clock::time_point m_now = m_start;
    std::vector<std::chrono::milliseconds> m_waits;
};

// A port whose listing takes `cost` of the clock's time, as a slow system's does.
class SlowListingPort : public sim::SimPort {
public:
    SlowListingPort(sim::SimBus& bus, ManualClock& clock, std::chrono::milliseconds cost)
        : SimPort(bus), m_clock(clock), m_cost(cost) {}
    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        m_clock.Advance(m_cost);
        ++listings;
        return SimPort::List(vendorId, productId);
    }
    unsigned listings = 0;

private:
    ManualClock& m_clock;
    std::chrono::milliseconds m_cost;
};

TEST(Wait, PollsOnTheClockUntilTheTimeIsUp) {
    Rig run;
    ManualClock clock;
    std::ostringstream err;
    cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
    EXPECT_EQ(cli::Run({"info", "--wait", "3"}, env), cli::EXIT_NO_DEVICE);
    EXPECT_EQ(clock.Waits(), std::vector<std::chrono::milliseconds>(12, 250ms));
    EXPECT_EQ(err.str(), "No device found.\n");
}

// --wait keeps to its seconds on the clock, whatever the listings cost and however many hints
// come: it ends with the first listing at or after its deadline.
TEST(Wait, KeepsToItsSecondsWhateverTheListingCostsAndHowManyHintsCome) {
    const struct {
        const char* name;
        std::chrono::milliseconds listingCost;
        std::chrono::milliseconds hintEvery;
    } cases[] = {{"a listing takes a second", 1000ms, 0ms},
                 {"a hint every 100 ms", 0ms, 100ms},
                 {"both", 700ms, 30ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig run;
        ManualClock clock;
        clock.hintEvery = c.hintEvery;
        SlowListingPort port(run.bus, clock, c.listingCost);
        std::ostringstream err;
        cli::Environment env{port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run({"info", "--wait", "3"}, env), cli::EXIT_NO_DEVICE);
        EXPECT_GE(clock.Elapsed().count(), 3000);
        EXPECT_LE(clock.Elapsed().count(), (3000ms + c.listingCost).count());
        EXPECT_EQ(err.str(), "No device found.\n");
    }
}

// The test clock's time is real time scaled up a hundredfold: a deadline a test means to meet is
// long, so that a loaded machine's slowness cannot run it out (600 s: six real seconds).
TEST(Wait, EndsAsSoonAsTheDeviceAppears) {
    Rig run;
    PluggingClock clock(run.bus, 4);
    std::ostringstream err;
    cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
    EXPECT_EQ(cli::Run({"info", "--wait", "600"}, env), cli::EXIT_DONE) << err.str();
    EXPECT_EQ(clock.Waits().size(), 4u);
    EXPECT_NE(run.out.str().find("Version: V1.22"), std::string::npos);
}

// A change watch that cannot start is said on standard error once the command would wait, and
// --wait then finds the device by its polls alone; a command that does not wait asks for no
// watch and says nothing of it.
TEST(Wait, WatchThatCannotStartIsSaidAndThePollsFindTheDevice) {
    const hid::Result unwatched(hid::Result::Failed, hid::Result::Source::Errno, 24,
                                "Too many open files");
    {
        Rig run;
        testsupport::FailingPort port(run.port, unwatched);
        PluggingClock clock(run.bus, 3);
        std::ostringstream err;
        cli::Environment env{port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run({"info", "--wait", "600"}, env), cli::EXIT_DONE) << err.str();
        EXPECT_EQ(err.str(), "cli: device changes cannot be followed (failed (errno 24: Too many "
                             "open files)): looking every 250 ms\n");
        // Plugged as the third poll's wait began: that wait ran its whole length.
        EXPECT_EQ(clock.Waits(), std::vector<std::chrono::milliseconds>(3, 250ms));
        EXPECT_NE(run.out.str().find("Version: V1.22"), std::string::npos) << run.out.str();
    }
    {
        Rig run;
        run.bus.PlugDevice(PluggingClock::DeviceFaults());
        testsupport::FailingPort port(run.port, unwatched);
        testsupport::TestClock clock;
        std::ostringstream err;
        cli::Environment env{port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run({"info"}, env), cli::EXIT_DONE) << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_NE(run.out.str().find("Version: V1.22"), std::string::npos) << run.out.str();
    }
}

// A poll's wait lasts an hour here: only the port's hint can end it.
TEST(Wait, PortsHintEndsThePollsWaitAtOnce) {
    Rig run;
    constexpr double kHourPerQuarterSecond = 3600.0 * 4;
    PluggingClock clock(run.bus, 1, kHourPerQuarterSecond);
    std::ostringstream err;
    cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
    EXPECT_EQ(cli::Run({"info", "--wait", "600"}, env), cli::EXIT_DONE) << err.str();
    EXPECT_EQ(clock.Waits(), std::vector<std::chrono::milliseconds>{250ms});
    EXPECT_NE(run.out.str().find("Version: V1.22"), std::string::npos);
}

// The race of the stop with the first erase, with the stop asked for exactly as the worker
// is about to claim the state for writing. The stop wins: no erase goes out, and the handler
// may end the program at once.
TEST(Stop, AskedAsTheFirstEraseGoesOutTheStopWinsAndNothingIsErased) {
    Rig run;
    testsupport::TestClock clock;
    run.bus.PlugDevice(PluggingClock::DeviceFaults());
    std::ostringstream err;
    cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
    std::optional<cli::StopSignal::Asked> asked;
    env.beforeBlock = [&](std::size_t, unsigned blocksWritten) {
        if (blocksWritten == 0) asked = run.stop.Request();
    };
    EXPECT_EQ(cli::Run({"update"}, env), cli::EXIT_FAILED);
    EXPECT_EQ(asked, cli::StopSignal::Asked::EndNow);
    EXPECT_EQ(run.stop.Current(), cli::StopSignal::State::Stopped);
    EXPECT_EQ(err.str(), "Update stopped before the first block was erased.\n");
    EXPECT_EQ(Taken(run.bus, 0xE1), 2u); // the identification's and the update's
    EXPECT_EQ(Taken(run.bus, 0xE3), 0u); // no erase
}

// What each side's compare-and-swap does from each state: a worker may begin only while no stop
// has been asked for (another device's writing included), and a stop ends the program at once
// only while nothing is written.
TEST(Stop, EachSideMovesTheStateOnlyFromWhereItMay) {
    using State = cli::StopSignal::State;
    using Asked = cli::StopSignal::Asked;
    const struct {
        std::vector<std::string> steps; // what brought the state about
        State state;
        bool mayWrite;
        Asked asked;
        State afterStop;
    } cases[] = {
        {{}, State::Idle, true, Asked::EndNow, State::Stopped},
        {{"write"}, State::Writing, true, Asked::AfterBlock, State::Stopping},
        {{"stop"}, State::Stopped, false, Asked::Already, State::Stopped},
        {{"write", "stop"}, State::Stopping, false, Asked::Already, State::Stopping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        auto reach = [&c](cli::StopSignal& stop) {
            for (const std::string& step : c.steps)
                step == "write" ? (void)stop.StartWriting() : (void)stop.Request();
            return stop.Current();
        };
        cli::StopSignal worker, handler;
        ASSERT_EQ(reach(worker), c.state);
        EXPECT_EQ(worker.StartWriting(), c.mayWrite);
        EXPECT_EQ(worker.Current(), c.mayWrite ? State::Writing : c.state);
        ASSERT_EQ(reach(handler), c.state);
        EXPECT_EQ(handler.Request(), c.asked);
        EXPECT_EQ(handler.Current(), c.afterStop);
        EXPECT_TRUE(handler.Requested());
    }
}

// A stop asked for while blocks are written ends the update after the current block, with code 3
// and whole blocks only. The first case is the other order of the race: the worker has claimed
// the state and its first erase is going out, so that block is finished.
TEST(Stop, AskedWhileWritingEndsAfterTheCurrentBlockWithCode3) {
    const struct {
        const char* seen;
        unsigned blocks;
    } cases[] = {{"sim:hid/1: writing 35 blocks\n", 1}, {"sim:hid/1: block 10/35\n", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen);
        Rig run;
        testsupport::TestClock clock;
        run.bus.PlugDevice(PluggingClock::DeviceFaults());
        StopWhenSeen watch(c.seen, run.stop);
        std::ostream err(&watch);
        cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run({"update"}, env), cli::EXIT_FAILED);
        EXPECT_EQ(watch.asked, cli::StopSignal::Asked::AfterBlock);
        EXPECT_EQ(run.stop.Current(), cli::StopSignal::State::Stopping);
        const std::string blocks = std::to_string(c.blocks);
        EXPECT_NE(watch.str().find(c.seen + ("Update stopped after block " + blocks +
                                             "/35.\nThe firmware is incomplete: update the "
                                             "device again.\n")),
                  std::string::npos)
            << watch.str();
        // Each block erased, written, programmed and verified: none left half done.
        EXPECT_EQ(Taken(run.bus, 0xE3), c.blocks);
        EXPECT_EQ(Taken(run.bus, 0xE4), c.blocks);
        EXPECT_EQ(Taken(run.bus, 0xE5), 1u + c.blocks); // the identification's, then one a block
    }
}

// An interface listed but not opened: only a refusal of this user earns the platform's remedy.
// One unplugged between the listing and the open is simply not there.
TEST(NotOpened, OnlyARealRefusalGetsTheRemedy) {
    const std::string remedy = sim::SimPort::SimulatedAccessHint().remedy;
    const struct {
        hid::Result open;
        std::string err;
    } cases[] = {
        {hid::Result::Gone, "No device found.\n"},
        {hid::Result::NoAccess, "No access to sim:hid/1 (permission denied): " + remedy + "\n"},
        {hid::Result::Busy,
         "No access to sim:hid/1 (busy): " + sim::SimPort::SimulatedBusyHint().remedy + "\n"},
        {hid::Result::Failed, "Cannot open sim:hid/1 (failed).\n"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"update"}, {"update", "--all"}, {"verify"}, {"info"}}) {
            SCOPED_TRACE(hid::Describe(c.open) + std::string(": ") + args.front() +
                         (args.size() > 1 ? " --all" : ""));
            Rig run;
            testsupport::TestClock clock;
            run.bus.SetOpenResult(run.bus.PlugDevice(PluggingClock::DeviceFaults()), c.open);
            std::ostringstream err;
            cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
            EXPECT_EQ(cli::Run(args, env), cli::EXIT_NO_DEVICE);
            const bool all = args.size() > 1;
            EXPECT_EQ(err.str(), (all ? "sim:hid/1: " : "") + c.err);
        }
    }
}

// A device that another of our programs holds (another port on the bus, as another process):
// every command finds it busy, says so with the port's busy hint, ends with code 2 and sends it
// nothing; the holder goes on undisturbed, and once it lets go the device is ours.
TEST(NotOpened, ADeviceAnotherProgramHoldsIsBusyAndSentNothing) {
    Rig run;
    const sim::InterfaceId device = run.bus.PlugDevice(PluggingClock::DeviceFaults());
    sim::SimPort holder(run.bus);
    hid::Opened held = holder.Open(run.bus.PathOf(device));
    ASSERT_EQ(held.result, hid::Result::Ok);
    testsupport::TestClock clock;
    const std::string busy =
        "No access to sim:hid/1 (busy): " + sim::SimPort::SimulatedBusyHint().remedy + "\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"update", "--force"},
                                                 {"update", "--all"},
                                                 {"verify"},
                                                 {"info"}}) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        std::ostringstream err;
        cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run(args, env), cli::EXIT_NO_DEVICE);
        EXPECT_EQ(err.str(), (args.back() == "--all" ? "sim:hid/1: " : "") + busy);
    }
    EXPECT_TRUE(run.bus.Traffic().empty());
    EXPECT_EQ(run.bus.Opens(device), 1u);

    // The holder's exchange is untouched by all of it.
    hid::Report report{};
    tarvex::BuildCommandReport(report, tarvex::CMD_READ_VERSION);
    EXPECT_EQ(held.handle->Write(report), hid::Result::Ok);
    EXPECT_EQ(held.handle->Read(report, tarvex::REPORT_READ_TIMEOUT), hid::Result::Ok);

    held.handle.reset();
    std::ostringstream err;
    cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
    EXPECT_EQ(cli::Run({"update", "--force", "--quiet"}, env), cli::EXIT_DONE) << err.str();
}

// A HID stack that could not start is said on standard error, with the system's reason, before
// anything else; with it down nothing is listed, so every command ends as with no device and
// nothing is sent.
TEST(NotOpened, HidStackThatCouldNotStartIsSaidAndNoDeviceIsFound) {
    const hid::Result down(hid::Result::Failed, hid::Result::Source::Errno, 12,
                           "Cannot allocate memory");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                                 {"info"},
                                                 {"update"},
                                                 {"update", "--all"},
                                                 {"verify"}}) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " --all" : ""));
        Rig run;
        run.bus.PlugDevice(PluggingClock::DeviceFaults());
        testsupport::FailingPort port(run.port, hid::Result::Ok, down);
        testsupport::TestClock clock;
        std::ostringstream err;
        cli::Environment env{port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run(args, env), cli::EXIT_NO_DEVICE);
        EXPECT_EQ(err.str(), "cli: the HID library could not start (failed (errno 12: Cannot "
                             "allocate memory))\nNo device found.\n");
        EXPECT_EQ(run.out.str(), "");
        EXPECT_TRUE(run.bus.Traffic().empty());
    }
}

// The first interface would not open, so the update writes to the second: its progress says so.
TEST(Progress, NamesTheInterfaceInUse) {
    Rig run;
    testsupport::TestClock clock;
    run.bus.SetOpenResult(run.bus.PlugDevice(PluggingClock::DeviceFaults()), hid::Result::Busy);
    run.bus.PlugDevice(PluggingClock::DeviceFaults());
    std::ostringstream err;
    cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
    EXPECT_EQ(cli::Run({"update"}, env), cli::EXIT_DONE) << err.str();
    EXPECT_EQ(err.str().rfind("sim:hid/2: writing 35 blocks\n", 0), 0u) << err.str();
    EXPECT_NE(err.str().find("sim:hid/2: all 35 blocks written\n"), std::string::npos);
    EXPECT_EQ(err.str().find("sim:hid/1"), std::string::npos) << err.str();
}

// Where the command's own transfers are, next to the identification's.
enum class Then { OnAnotherHandle, OnTheSameHandle };

// The traffic of a command after an identification whose checksum answer came late: the
// identification's four transfers, the third's read giving up, then the late answer read on the
// same handle, with anything else left there. Everything after is the command's, on the handle
// `then` says; it begins at the index returned. At least six transfers.
std::size_t AfterTheLateAnswer(const std::vector<sim::Transfer>& traffic, Then then) {
    const sim::HandleId identified = traffic[0].handle;
    EXPECT_FALSE(traffic[3].ok); // the read that gave up
    EXPECT_TRUE(traffic[4].direction == sim::Direction::Read && traffic[4].ok);
    std::size_t next = 5;
    while (next < traffic.size() && traffic[next].direction == sim::Direction::Read)
        ++next;
    for (std::size_t i = 0; i < traffic.size(); ++i)
        EXPECT_EQ(traffic[i].handle == identified, i < next || then == Then::OnTheSameHandle)
            << "transfer " << i;
    return next;
}

// The device answers the identification's checksum request only after the read waiting for it
// has given up, and comes to every handle open on the device then. The update never reads that
// answer as its own: it is waited for and dropped on the identification's handle before the
// update opens its own, every step gets its own answer and the update succeeds.
TEST(LateAnswer, ToTheIdentificationIsNotReadByTheUpdate) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"update"}, {"update", "--all"}}) {
        SCOPED_TRACE(args.size() == 1 ? "one device" : "--all");
        Rig run;
        run.bus.SetTimeScale(0.01); // the read that gives up waits 20 ms
        testsupport::TestClock clock;
        const sim::Faults faults = testsupport::LateIdentificationAnswer();
        const sim::InterfaceId device = run.bus.PlugDevice(faults);
        std::ostringstream err;
        cli::Environment env{run.port, clock, run.out, err, run.stop, "cli"};
        EXPECT_EQ(cli::Run(args, env), cli::EXIT_DONE) << err.str();
        EXPECT_EQ(run.out.str().find("Update and Verify OK!"), args.size() == 1 ? 0u : 11u)
            << run.out.str();

        // The identification and the late answer on one handle, the update on the next, and
        // both closed.
        ASSERT_GT(run.bus.Traffic().size(), 5u);
        AfterTheLateAnswer(run.bus.Traffic(), Then::OnAnotherHandle);
        EXPECT_EQ(run.bus.Opens(device), 2u);
        EXPECT_EQ(run.bus.OpenHandles(), 0u);
    }
}

// verify right after an identification whose whole-image checksum answer comes late: the late
// answer is waited for and dropped on the identification's handle before verify's first
// request, and verify reads each block's checksum on that handle, so it reports the device's
// true state: a device
// that holds the release matches in all 35 blocks, and one whose block 7 differs differs in
// that block alone. Were the late answer taken for a block's, that block would differ, and
// every block after it would be compared with the previous one's answer.
TEST(LateAnswer, ToTheIdentificationIsNotReadByVerify) {
    const struct {
        const char* name;
        int wrongBlock;
        int code;
        std::string text; // what the report begins with
    } cases[] = {
        {"the release on it", -1, cli::EXIT_DONE, "All 35 blocks match release V1.23."},
        {"block 7 differs", 7, cli::EXIT_DIFFERS,
         "Checksum error!\n1 of 35 blocks differ from release V1.23:\nblock 7 at 0x08003C00: "
         "device 0x"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"verify"}, {"verify", "--all"}}) {
            const bool all = args.size() > 1;
            SCOPED_TRACE(std::string(c.name) + (all ? ", --all" : ", one device"));
            Rig run;
            run.bus.SetTimeScale(0.01); // the read that gives up waits 20 ms
            testsupport::TestClock clock;
            const sim::InterfaceId device = run.bus.PlugDevice(PluggingClock::DeviceFaults());
            {
                std::ostringstream out, err;
                cli::Environment flash{run.port, clock, out, err, run.stop, "cli"};
                ASSERT_EQ(cli::Run({"update"}, flash), cli::EXIT_DONE) << err.str();
            }
            sim::Faults faults = testsupport::LateIdentificationAnswer();
            faults.wrongChecksumBlock = c.wrongBlock;
            // Each request takes 0.5 ms here, so the late answer, 10 ms after the read that gave
            // up, would come while the blocks are read.
            faults.reportDelayUs = 50000;
            run.bus.SetFaults(device, faults); // its answers are counted afresh from here
            run.bus.ClearTraffic();
            const unsigned opensBefore = run.bus.Opens(device);

            cli::StopSignal stop;
            std::ostringstream err;
            cli::Environment env{run.port, clock, run.out, err, stop, "cli"};
            EXPECT_EQ(cli::Run(args, env), c.code) << err.str();
            // With --all, one line a device.
            std::string report = c.text;
            if (all) std::replace(report.begin(), report.end(), '\n', ' ');
            if (all) report = "sim:hid/1: " + report;
            const std::string& shown = c.code == cli::EXIT_DONE ? run.out.str() : err.str();
            EXPECT_EQ(shown.find(report), 0u) << shown;

            // The identification and the late answer, then one checksum request a block, each
            // followed by its own answer, and nothing else, all on one handle.
            const std::vector<sim::Transfer> traffic = run.bus.Traffic();
            ASSERT_GT(traffic.size(), 5u);
            const std::size_t verify = AfterTheLateAnswer(traffic, Then::OnTheSameHandle);
            ASSERT_EQ(traffic.size() - verify, 2u * tarvex::BLOCK_COUNT);
            for (std::size_t i = verify; i < traffic.size(); ++i) {
                EXPECT_TRUE(traffic[i].ok) << "transfer " << i;
                EXPECT_EQ(traffic[i].direction,
                          (i - verify) % 2 == 0 ? sim::Direction::Write : sim::Direction::Read)
                    << "transfer " << i;
            }
            EXPECT_EQ(Taken(run.bus, 0xE5), 1u + tarvex::BLOCK_COUNT); // the identification's
            EXPECT_EQ(run.bus.Opens(device), opensBefore + 1);
            EXPECT_EQ(run.bus.OpenHandles(), 0u);
        }
    }
}

} // namespace
