// SPDX-License-Identifier: MIT
// The monitor over the simulated port through many plug and unplug cycles, each found and
// identified, then an update: what it leaves behind. Before and after: the handles open on the
// bus, the process's open file descriptors and its resident memory. The goal is no handle left
// open and no growth.
//
// The monitor's waits are shortened (1/1000 of their length) so that the cycles come quickly;
// nothing here keeps a record that grows with the cycles (the traffic log is cleared each one).
//
// Exits non-zero when a cycle or the update fails, or a handle or descriptor is left open.
//   bench_soak [--quick]     --quick: a few cycles, as the test suite runs it
#include "monitor/Monitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "update/UpdateRun.h"

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr double kTimeScale = 0.001;
constexpr auto kGuard = std::chrono::seconds(60);

// The program's waits at kTimeScale of their length, with nothing recorded.
class ScaledClock : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds duration, const std::function<bool()>& wake) override {
        return cv.wait_for(lock, Scaled(duration), wake);
    }
    void Sleep(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(Scaled(duration));
    }

private:
    static std::chrono::microseconds Scaled(std::chrono::milliseconds duration) {
        return std::chrono::microseconds(
            static_cast<long long>(duration.count() * 1000 * kTimeScale));
    }
};

// Counts the monitor's events by kind.
class EventCounts {
public:
    void Add(const tarvex::MonitorEvent& event) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_counts[static_cast<int>(event.kind)];
        }
        m_changed.notify_all();
    }
    // Waits until `count` events of this kind have come; false after the guard.
    bool WaitFor(tarvex::MonitorEvent::Kind kind, unsigned count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kGuard,
                                  [&] { return m_counts[static_cast<int>(kind)] >= count; });
    }
    unsigned Count(tarvex::MonitorEvent::Kind kind) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[static_cast<int>(kind)];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_counts[3] = {};
};

struct Usage {
    unsigned busHandles;
    unsigned descriptors;
    long rssKiB;
};

unsigned OpenDescriptors() {
    unsigned count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
        --count; // the descriptor of the listing itself
    }
    return count;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

using Kind = tarvex::MonitorEvent::Kind;

class Soak {
public:
    Soak() {
        m_bus.SetTimeScale(kTimeScale);
        sim::Faults faults;
        faults.version = 0x0122;
        m_device = m_bus.PlugDevice(faults);
        m_bus.Unplug(m_device);
    }

    bool Start() { return m_monitor.Start(); }

    // One plug and unplug: found and identified, then lost.
    bool Cycle() {
        if (!Plug()) return false;
        return Unplug();
    }

    bool Update() {
        if (!Plug()) return false;
        tarvex::UpdateRun run = tarvex::RunUpdate(m_monitor, m_clock, tarvex::UpdateRequest{});
        const bool ok = run.Ran() && run.outcome.succeeded;
        if (!ok) std::fprintf(stderr, "the update failed\n");
        run.pause.Release();
        return ok && Unplug();
    }

    Usage Measure() const { return {m_bus.OpenHandles(), OpenDescriptors(), ResidentKiB()}; }

private:
    bool Plug() {
        m_bus.ClearTraffic();
        const unsigned seen = m_events.Count(Kind::Recognised);
        m_bus.Replug(m_device);
        if (m_events.WaitFor(Kind::Recognised, seen + 1)) return true;
        std::fprintf(stderr, "the device was not recognised\n");
        return false;
    }
    bool Unplug() {
        const unsigned seen = m_events.Count(Kind::Lost);
        m_bus.Unplug(m_device);
        if (m_events.WaitFor(Kind::Lost, seen + 1)) return true;
        std::fprintf(stderr, "the loss was not reported\n");
        return false;
    }

    sim::SimBus m_bus;
    sim::SimPort m_port{m_bus};
    tarvex::SharedLink m_link{m_port};
    ScaledClock m_clock;
    EventCounts m_events;
    sim::InterfaceId m_device = 0;
    tarvex::Monitor m_monitor{m_link, m_clock,
                              [this](const tarvex::MonitorEvent& event) { m_events.Add(event); }};
};

void Print(const char* when, const Usage& usage) {
    std::printf("    %-28s %u bus handles, %u file descriptors, %ld KiB resident\n", when,
                usage.busHandles, usage.descriptors, usage.rssKiB);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int warmUp = quick ? 2 : 20;
    const int cycles = quick ? 20 : 1000;

    Soak soak;
    if (!soak.Start()) return 1;
    for (int i = 0; i < warmUp; ++i)
        if (!soak.Cycle()) return 1;
    const Usage before = soak.Measure();

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) {
        if (!soak.Cycle()) {
            std::fprintf(stderr, "cycle %d failed\n", i + 1);
            return 1;
        }
    }
    const Usage cycled = soak.Measure();
    if (!soak.Update()) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = soak.Measure();

    std::printf("%d plug/unplug cycles with identification, then an update (%.1f s)\n", cycles,
                seconds);
    Print("before (device unplugged):", before);
    Print("after the cycles:", cycled);
    Print("after the update:", after);
    std::printf("    resident memory grew by %ld KiB over the cycles, %ld KiB with the update\n",
                cycled.rssKiB - before.rssKiB, after.rssKiB - before.rssKiB);
    if (cycled.busHandles != 0 || after.busHandles != 0 || after.descriptors > before.descriptors) {
        std::fprintf(stderr, "handles left open\n");
        return 1;
    }
    return 0;
}
