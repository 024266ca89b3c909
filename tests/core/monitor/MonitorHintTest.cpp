// SPDX-License-Identifier: MIT
// The monitor on the port's change hint: a plug is searched at once and an unplug noticed at
// once, where the waits themselves would last an hour; a burst of hints costs one search; a
// refusal right after a hint is tried again before it is shown; and a port that gives no hints
// leaves the pacing as it always was.
#include "testsupport/FailingPort.h"
#include "testsupport/MonitorRig.h"
#include "testsupport/QuietPort.h"
#include "testsupport/Wire.h"

#include "device/BootLoaderLink.h"
#include "monitor/Monitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;
using Kind = tarvex::MonitorEvent::Kind;
using std::chrono::milliseconds;
using tarvex::MONITOR_ACCESS_RETRY_WAIT;
using tarvex::MONITOR_KEEPALIVE_WAIT;
using tarvex::MONITOR_SEARCH_WAIT;

// The search and keep-alive waits last an hour, so only a hint (or a stop) ends them; any other
// wait takes 1/100 of its length. Each wait is recorded at its full length, with whether a
// wake-up was already pending as it began. `onWait` runs before each wait, lock released.
class HourLongClock : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 milliseconds duration, const std::function<bool()>& wake) override {
        {
            std::lock_guard<std::mutex> record(m_mutex);
            m_waits.push_back(duration);
            m_pendingAtStart.push_back(wake());
        }
        if (onWait) {
            lock.unlock();
            onWait(duration);
            lock.lock();
        }
        const bool hourLong = duration == MONITOR_SEARCH_WAIT || duration == MONITOR_KEEPALIVE_WAIT;
        const auto length = hourLong ? milliseconds(std::chrono::hours(1)) : duration / 100;
        return cv.wait_for(lock, length, wake);
    }
    void Sleep(milliseconds) override {}

    std::vector<milliseconds> Waits() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waits;
    }
    std::vector<bool> PendingAtStart() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pendingAtStart;
    }

    std::function<void(milliseconds)> onWait;

private:
    mutable std::mutex m_mutex;
    std::vector<milliseconds> m_waits;
    std::vector<bool> m_pendingAtStart;
};

struct HintRig : MonitorRigOn<HourLongClock> {
    ~HintRig() { monitor.Stop(); }

    bool WaitForWaits(std::size_t count) const {
        return WaitUntil([&] { return clock.Waits().size() >= count; });
    }
    unsigned KeepAlives() const { return unsigned(Only(bus.Traffic(), IsKeepAlive).size()); }
};

TEST(MonitorHint, PlugIsSearchedAndIdentifiedAtOnce) {
    HintRig rig;
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(rig.WaitForWaits(1));
    const auto device = rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    const int at = rig.events.WaitFor(Kind::Recognised);
    ASSERT_EQ(at, 0) << "the hour-long search wait was not cut short";
    EXPECT_EQ(rig.events.Entries()[0].event.version, 0x0122);
    EXPECT_EQ(rig.bus.Opens(device), 1u);
    ASSERT_TRUE(rig.WaitForWaits(2));
    EXPECT_EQ(rig.clock.Waits(),
              (std::vector<milliseconds>{MONITOR_SEARCH_WAIT, MONITOR_KEEPALIVE_WAIT}));
    EXPECT_EQ(rig.bus.Listings(), 1u);
}

TEST(MonitorHint, UnplugIsNoticedAtOnceWithTheHandleClosedFirst) {
    HintRig rig;
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(rig.WaitForWaits(1));
    const auto device = rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(rig.WaitForWaits(2));

    rig.bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost), 1)
        << "the hour-long keep-alive wait was not cut short";
    EXPECT_EQ(rig.events.Entries()[1].openHandles, 0u);
    EXPECT_EQ(rig.bus.Closes(device), 1u);
    // The keep-alive that found the device gone was the first one: nothing reached it.
    EXPECT_EQ(rig.KeepAlives(), 0u);
    ASSERT_TRUE(rig.WaitForWaits(3));
    EXPECT_EQ(rig.clock.Waits(),
              (std::vector<milliseconds>{MONITOR_SEARCH_WAIT, MONITOR_KEEPALIVE_WAIT,
                                         MONITOR_SEARCH_WAIT}));
}

// A hint while a device is held that is not its removal costs one keep-alive, and the device
// stays held.
TEST(MonitorHint, OtherInterfaceArrivingWhileHeldBringsOneKeepAlive) {
    HintRig rig;
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(rig.WaitForWaits(1));
    rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(rig.WaitForWaits(2));

    rig.bus.Plug(sim::InterfaceSpec{0x046D, 0xC52B});
    ASSERT_TRUE(WaitUntil([&] { return rig.KeepAlives() == 1; }));
    ASSERT_TRUE(rig.WaitForWaits(3));
    EXPECT_EQ(rig.clock.Waits().back(), MONITOR_KEEPALIVE_WAIT);
    EXPECT_EQ(rig.events.Count(), 1u);
    EXPECT_EQ(rig.bus.Listings(), 1u);
}

// A hundred interfaces plugged while the monitor waits for the link: one search answers them
// all, and the wait after it begins with no hint pending.
TEST(MonitorHint, BurstOfHintsCostsOneSearch) {
    HintRig rig;
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(rig.WaitForWaits(1));
    {
        auto held = rig.link.Lock();
        for (int i = 0; i < 99; ++i)
            rig.bus.Plug(sim::InterfaceSpec{0x046D, static_cast<std::uint16_t>(0xC000 + i)});
        rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    }
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(rig.WaitForWaits(2));
    EXPECT_EQ(rig.bus.Listings(), 1u);
    EXPECT_EQ(rig.clock.PendingAtStart(), (std::vector<bool>{false, false}));
    EXPECT_EQ(rig.KeepAlives(), 0u);
}

// A hint that comes while an update holds the monitor paused is answered once the pause ends,
// not during it.
TEST(MonitorHint, HintDuringAPauseIsAnsweredAfterIt) {
    HintRig rig;
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(rig.WaitForWaits(1));
    {
        auto pause = rig.monitor.PauseForUpdate();
        rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96));
        EXPECT_EQ(rig.bus.Listings(), 0u);
    }
    // Paused, the hint did not end the wait: a monitor that woke on it would have made a pass
    // in the pause and begun a second search wait. Once the pause is over, the first wake ends
    // it (the next hint's, or a wake of the wait's own, which then finds the paused hint), and
    // the one search finds the device: a search wait, then a keep-alive wait.
    rig.bus.Plug(sim::InterfaceSpec{0x046D, 0xC52B});
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(rig.WaitForWaits(2));
    EXPECT_EQ(rig.bus.Listings(), 1u);
    const std::vector<milliseconds> waits = rig.clock.Waits();
    EXPECT_EQ(std::vector<milliseconds>(waits.begin(), waits.begin() + 2),
              (std::vector<milliseconds>{MONITOR_SEARCH_WAIT, MONITOR_KEEPALIVE_WAIT}));
    EXPECT_FALSE(rig.clock.PendingAtStart()[0]);
}

// A refusal right after a hint is tried again every 50 ms, ten times, before it is shown; rights
// that come meanwhile show the device with no refusal ever reported.
struct RightsCase {
    const char* name;
    unsigned rightsAtRetry; // the retry wait after which the node may be opened; 0: never
    std::vector<Kind> events;
    unsigned retryWaits;
};

void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << c.name;
}

class MonitorRightsTest : public ::testing::TestWithParam<RightsCase> {};

TEST_P(MonitorRightsTest, RefusalAfterAnArrivalIsTriedAgainBeforeItIsShown) {
    const RightsCase& c = GetParam();
    HintRig rig;
    std::atomic<sim::InterfaceId> device{0};
    std::atomic<unsigned> retries{0};
    rig.clock.onWait = [&](milliseconds duration) {
        if (duration == MONITOR_ACCESS_RETRY_WAIT && ++retries == c.rightsAtRetry)
            rig.bus.SetOpenResult(device, hid::Result::Ok);
    };
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(rig.WaitForWaits(1));
    sim::InterfaceSpec refused = sim::DeviceSpec();
    refused.openResult = hid::Result::NoAccess;
    {
        // The search waits for the link: the device's id is known before any retry.
        auto held = rig.link.Lock();
        device = rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96), refused);
    }

    ASSERT_TRUE(WaitUntil([&] { return rig.events.Count() >= 1; }));
    const milliseconds after =
        c.events.back() == Kind::NoAccess ? MONITOR_SEARCH_WAIT : MONITOR_KEEPALIVE_WAIT;
    ASSERT_TRUE(
        WaitUntil([&] { return !rig.clock.Waits().empty() && rig.clock.Waits().back() == after; }));
    rig.monitor.Stop();

    std::vector<Kind> kinds;
    for (const auto& entry : rig.events.Entries())
        kinds.push_back(entry.event.kind);
    EXPECT_EQ(kinds, c.events);
    std::vector<milliseconds> expected{MONITOR_SEARCH_WAIT};
    expected.insert(expected.end(), c.retryWaits, MONITOR_ACCESS_RETRY_WAIT);
    expected.push_back(after);
    EXPECT_EQ(rig.clock.Waits(), expected);
    EXPECT_EQ(rig.bus.OpenAttempts(device), c.retryWaits + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rights, MonitorRightsTest,
    ::testing::Values(RightsCase{"AfterThreeRetries", 3, {Kind::Recognised}, 3},
                      RightsCase{"AtTheLastRetry",
                                 tarvex::MONITOR_ACCESS_RETRIES,
                                 {Kind::Recognised},
                                 tarvex::MONITOR_ACCESS_RETRIES},
                      RightsCase{"Never", 0, {Kind::NoAccess}, tarvex::MONITOR_ACCESS_RETRIES}),
    [](const auto& info) { return std::string(info.param.name); });

// The monitor on the test clock over a port that gives no hints, made over the simulated port
// with `portArgs`.
template <class HintlessPort> struct RigWithoutHints {
    template <class... PortArgs>
    explicit RigWithoutHints(PortArgs&&... portArgs)
        : port(simPort, std::forward<PortArgs>(portArgs)...) {
        bus.SetTimeScale(DEFAULT_TIME_SCALE);
    }
    sim::SimBus bus;
    sim::SimPort simPort{bus};
    HintlessPort port;
    tarvex::SharedLink link{port};
    TestClock clock;
    EventLog events{bus};
    // Last, so that it stops before anything it uses goes.
    tarvex::Monitor monitor{link, clock, events.Sink()};
};

// Without hints the pacing is the clock's alone: a device plugged in while the monitor waits
// is found after the full second, one unplugged after the full 200 ms, and a refusal is shown at
// the search that meets it.
TEST(MonitorWithoutHints, PacingIsTheClocksAlone) {
    RigWithoutHints<QuietPort> rig;
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(WaitUntil([&] { return rig.bus.Listings() >= 2; }));

    sim::InterfaceSpec refused = sim::DeviceSpec();
    refused.openResult = hid::Result::NoAccess;
    const auto device = rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96), refused);
    ASSERT_EQ(rig.events.WaitFor(Kind::NoAccess), 0);
    rig.bus.SetOpenResult(device, hid::Result::Ok);
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 1);
    ASSERT_TRUE(WaitUntil([&] { return Only(rig.bus.Traffic(), IsKeepAlive).size() >= 2; }));
    rig.bus.Unplug(device);
    ASSERT_EQ(rig.events.WaitFor(Kind::Lost), 2);
    const std::size_t listings = rig.bus.Listings();
    ASSERT_TRUE(WaitUntil([&] { return rig.bus.Listings() >= listings + 2; }));
    rig.monitor.Stop();

    // Searches a second apart until the device opened, keep-alives 200 ms apart until one
    // failed, searches a second apart again.
    const auto waits = rig.clock.Waits();
    std::size_t i = 0;
    while (i < waits.size() && waits[i] == MONITOR_SEARCH_WAIT)
        ++i;
    const std::size_t searches = i;
    while (i < waits.size() && waits[i] == MONITOR_KEEPALIVE_WAIT)
        ++i;
    EXPECT_EQ(i - searches, Only(rig.bus.Traffic(), IsKeepAlive).size() + 1);
    for (; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], MONITOR_SEARCH_WAIT) << "wait " << i;
    // Before it: searches while nothing was there, and while the device was refused, with no
    // retry in between.
    EXPECT_GE(searches, 3u);
}

// A port that tells of changes but whose watch could not start: the monitor, as the window holds
// it, falls back to its one-second search, and a device plugged in is found by it.
TEST(MonitorWithoutHints, WatchThatCannotStartLeavesTheSecondsSearch) {
    RigWithoutHints<FailingPort> rig(
        hid::Result(hid::Result::Failed, hid::Result::Source::Errno, 24, "Too many open files"));
    ASSERT_TRUE(rig.monitor.Start());
    ASSERT_TRUE(WaitUntil([&] { return rig.bus.Listings() >= 2; }));
    rig.bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    ASSERT_EQ(rig.events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(WaitUntil([&] { return rig.clock.Waits().size() >= rig.bus.Listings() + 1; }));
    rig.monitor.Stop();

    // Searches a second apart until the device was found, then its keep-alive.
    const auto waits = rig.clock.Waits();
    const std::size_t searches = rig.bus.Listings();
    ASSERT_GE(searches, 3u);
    ASSERT_GT(waits.size(), searches);
    for (std::size_t i = 0; i < searches; ++i)
        EXPECT_EQ(waits[i], MONITOR_SEARCH_WAIT) << "wait " << i;
    EXPECT_EQ(waits[searches], MONITOR_KEEPALIVE_WAIT);
}

} // namespace
