// SPDX-License-Identifier: MIT
// Stopping the monitor: a stop wakes its waits at once and stays bounded with a silent device.
#include "MonitorFixture.h"

#include <future>

namespace {

using namespace monitortest;

TEST_F(MonitorTest, SilentDeviceIsUnknownAndStopIsStillBounded) {
    sim::Faults silent = DeviceFaults(0x0122, 0x96);
    silent.neverAnswer = true;
    bus.PlugDevice(silent);
    Start();
    ASSERT_EQ(rig.events.WaitFor(Kind::Unknown), 0);
    // Held: keep-alives follow, no second identification.
    ASSERT_TRUE(WaitUntil([&] { return KeepAlives() >= 1; }));
    EXPECT_EQ(Only(bus.Traffic(), IsVersionRequest).size(), 1u);
    rig.monitor.Stop();
    EXPECT_FALSE(rig.monitor.IsRunning());
}

TEST_F(MonitorTest, StopsWhileIdentifyingASilentDevice) {
    sim::Faults silent = DeviceFaults(0x0122, 0x96);
    silent.neverAnswer = true;
    bus.PlugDevice(silent);
    Start();
    // The monitor is inside the identification, waiting for an answer that never comes; its
    // reads are bounded, so Stop returns.
    ASSERT_TRUE(WaitUntil([&] { return !Only(bus.Traffic(), IsVersionRequest).empty(); }));
    rig.monitor.Stop();
    EXPECT_FALSE(rig.monitor.IsRunning());
    // Stop is idempotent, and the monitor starts again.
    rig.monitor.Stop();
    Start();
    EXPECT_TRUE(rig.monitor.IsRunning());
}

// With a clock that takes the waits at an hour's length each, Stop can only return because it
// woke the monitor from its wait.
class MonitorStopTest : public MonitorTest {
protected:
    static constexpr double kHourPerSecond = 3600.0;
    MonitorStopTest() : MonitorTest(kHourPerSecond) {}

    // Stops the monitor from another thread; true once Stop has returned.
    bool StopReturns() {
        auto stopped = std::async(std::launch::async, [this] { rig.monitor.Stop(); });
        return stopped.wait_for(HANG_GUARD) == std::future_status::ready;
    }
};

TEST_F(MonitorStopTest, StopWakesTheSearchWait) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.clock.Waits().size() == 1; }));
    ASSERT_TRUE(StopReturns());
    EXPECT_FALSE(rig.monitor.IsRunning());
    // The stop came during the first wait: no search followed it.
    EXPECT_EQ(rig.clock.Waits(), (std::vector<milliseconds>{tarvex::MONITOR_SEARCH_WAIT}));
    EXPECT_EQ(bus.Listings(), 0u);
}

// A clock whose searches pass quickly and whose keep-alive waits last an hour: the monitor
// finds the device and is then held in its wait before the first keep-alive.
class KeepAliveStallClock : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 milliseconds duration, const std::function<bool()>& wake) override {
        if (duration == tarvex::MONITOR_KEEPALIVE_WAIT) ++m_keepAliveWaits;
        const milliseconds length = duration == tarvex::MONITOR_KEEPALIVE_WAIT
                                        ? milliseconds(std::chrono::hours(1))
                                        : duration / 100;
        return cv.wait_for(lock, length, wake);
    }
    void Sleep(milliseconds) override {}
    unsigned KeepAliveWaits() const { return m_keepAliveWaits; }

private:
    std::atomic<unsigned> m_keepAliveWaits{0};
};

TEST(MonitorStop, StopWakesTheKeepAliveWait) {
    sim::SimBus bus;
    bus.SetTimeScale(DEFAULT_TIME_SCALE);
    sim::SimPort port(bus);
    tarvex::SharedLink link(port);
    KeepAliveStallClock clock;
    EventLog events(bus);
    tarvex::Monitor monitor(link, clock, events.Sink());
    bus.PlugDevice();
    ASSERT_TRUE(monitor.Start());
    ASSERT_EQ(events.WaitFor(Kind::Recognised), 0);
    ASSERT_TRUE(WaitUntil([&] { return clock.KeepAliveWaits() == 1; }));

    auto stopped = std::async(std::launch::async, [&] { monitor.Stop(); });
    ASSERT_EQ(stopped.wait_for(HANG_GUARD), std::future_status::ready);
    // The stop came during the first keep-alive wait: no keep-alive followed it.
    EXPECT_EQ(clock.KeepAliveWaits(), 1u);
    EXPECT_TRUE(Only(bus.Traffic(), IsKeepAlive).empty());
}

} // namespace
