// SPDX-License-Identifier: MIT
// How long Monitor::Stop() takes to return, on the real clock: with no device (the monitor in
// its one-second wait before a search) and with a device held (in its 200 ms wait before a
// keep-alive). Stop wakes the wait, so either should take about a thread's wake-up and join,
// not the rest of the wait. Prints min/median/max over several runs, beside the same figure for
// a loop that sleeps through its one-second wait and looks at its run flag only between passes,
// as the monitor did before its waits could be woken: that stop waits out the rest of the wait.
//   bench_close_latency [--quick]     --quick: two runs each, as the test suite runs it
#include "monitor/Monitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// The program's steady clock, counting the waits it has begun by their length.
class CountingClock : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 milliseconds duration, const std::function<bool()>& wake) override {
        (duration == tarvex::MONITOR_SEARCH_WAIT ? m_searchWaits : m_keepAliveWaits)++;
        return tarvex::SystemClock().WaitFor(cv, lock, duration, wake);
    }
    void Sleep(milliseconds duration) override { tarvex::SystemClock().Sleep(duration); }

    unsigned SearchWaits() const { return m_searchWaits; }
    unsigned KeepAliveWaits() const { return m_keepAliveWaits; }

private:
    std::atomic<unsigned> m_searchWaits{0};
    std::atomic<unsigned> m_keepAliveWaits{0};
};

void WaitUntil(const std::function<bool()>& pred) {
    while (!pred())
        std::this_thread::sleep_for(milliseconds(1));
}

// One run: a fresh monitor, stopped once it is well inside its search wait (no device) or a
// keep-alive wait (a device held).
double StopLatencyUs(bool withDevice) {
    sim::SimBus bus;
    sim::SimPort port(bus);
    tarvex::SharedLink link(port);
    CountingClock clock;
    tarvex::Monitor monitor(link, clock, [](const tarvex::MonitorEvent&) {});
    if (withDevice) bus.PlugDevice();
    monitor.Start();
    if (withDevice)
        WaitUntil([&] { return clock.KeepAliveWaits() >= 2; });
    else
        WaitUntil([&] { return clock.SearchWaits() >= 1; });
    // Into the wait, far from either end of it.
    std::this_thread::sleep_for(milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    monitor.Stop();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

// The earlier monitor's shape: an uninterruptible wait, the flag tested between passes. Run i of
// n is stopped at (i + 0.5)/n of the way into a wait, so the runs sample the whole wait.
double SleepingLoopStopLatencyUs(int run, int runs) {
    std::atomic<bool> running{true};
    std::atomic<std::int64_t> passStartNs{0};
    std::thread loop([&] {
        while (running) {
            passStartNs = std::chrono::steady_clock::now().time_since_epoch().count();
            std::this_thread::sleep_for(tarvex::MONITOR_SEARCH_WAIT);
        }
    });
    WaitUntil([&] { return passStartNs.load() != 0; });
    const auto passStart = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(passStartNs.load()));
    std::this_thread::sleep_until(passStart + tarvex::MONITOR_SEARCH_WAIT * (run + 0.5) / runs);
    const auto start = std::chrono::steady_clock::now();
    running = false;
    loop.join();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

void Report(const char* what, int runs, const std::function<double(int)>& measure) {
    std::vector<double> us;
    for (int i = 0; i < runs; ++i)
        us.push_back(measure(i));
    std::sort(us.begin(), us.end());
    std::printf("    %-40s min %8.1f us, median %8.1f us, max %8.1f us (%d runs)\n", what,
                us.front(), us[us.size() / 2], us.back(), runs);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 2 : 15;
    std::printf("Monitor::Stop() to its return, real clock\n");
    Report("no device (in the 1,000 ms search wait):", runs,
           [](int) { return StopLatencyUs(false); });
    Report("device held (in the 200 ms keep-alive wait):", runs,
           [](int) { return StopLatencyUs(true); });
    std::printf("Before: a loop that sleeps through its wait, stopped across a 1,000 ms wait\n");
    Report("no device (uninterruptible search wait):", runs,
           [runs](int run) { return SleepingLoopStopLatencyUs(run, runs); });
    return 0;
}
