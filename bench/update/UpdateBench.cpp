// SPDX-License-Identifier: MIT
// What the updater adds to the device's own time in a whole update (667 reports written, 107
// answers read), measured on the core's update run against the simulated device. The time
// inside the report transfers is the device's (the simulated bus, and its modelled USB
// delays); the rest of the update's time is the program's own. The run's settle, a fixed
// 100 ms wait before the walk, is left out: the bench's clock does not wait it.
//
//  (a) device without delays: the program's own time per report, and the process's peak
//      resident memory before and after the updates;
//  (b) full-speed USB timing, each report 1 ms on the wire and each answer 1 ms after its
//      command: the update's time against the modelled device time (774 ms), and the share
//      that the program adds.
//
// Prints its figures; exits non-zero only when an update does not succeed.
//   bench_update [--quick]     --quick: a few runs, as the test suite runs it
#include "TimingPort.h"

#include "device/BootLoaderLink.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "update/UpdateRun.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned REPORTS_WRITTEN = 667;
constexpr unsigned ANSWERS_READ = 107;
constexpr unsigned TRANSFERS = REPORTS_WRITTEN + ANSWERS_READ;
// Full-speed USB: one frame of 1 ms for each report out and for each answer in.
constexpr unsigned FULL_SPEED_DELAY_US = 1000;
constexpr double MODELLED_DEVICE_MS = TRANSFERS * FULL_SPEED_DELAY_US / 1000.0;

// Waits nothing: the settle is the program's chosen pause, not a cost of it.
class NoWaitClock : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable&, std::unique_lock<std::mutex>&, std::chrono::milliseconds,
                 const std::function<bool()>& wake) override {
        return wake();
    }
    void Sleep(std::chrono::milliseconds) override {}
};

// One update: its wall time, the CPU time of its thread, and the wall time inside the device
// calls, all in microseconds.
struct Run {
    double wallUs;
    double cpuUs;
    double deviceUs;
    double ProgramUs() const { return wallUs - deviceUs; }
};

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

template <class F> double Median(const std::vector<Run>& runs, F field) {
    std::vector<double> values;
    for (const Run& run : runs)
        values.push_back(field(run));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The link on the simulated device, through the timing port; no monitor: only the update
// talks to the device.
class Bench {
public:
    Bench() {
        sim::Faults faults;
        faults.version = 0x0122;
        m_device = m_bus.PlugDevice(faults);
        m_found = m_link.FindDevice() == tarvex::WalkResult::Found;
    }

    bool Ready() const { return m_found; }

    void SetTiming(unsigned delayUs) {
        sim::Faults faults = m_bus.GetFaults(m_device);
        faults.reportDelayUs = delayUs;
        faults.answerDelayUs = delayUs;
        m_bus.SetFaults(m_device, faults);
    }

    // One whole update; false unless it made every transfer and succeeded.
    bool Update(Run* run) {
        m_bus.ClearTraffic(); // the log would otherwise grow with every run
        m_timing.Reset();
        const double cpu = ThreadCpuUs();
        const auto start = std::chrono::steady_clock::now();
        tarvex::UpdateRequest request;
        request.path = m_link.Path();
        const tarvex::UpdateRun updateRun = tarvex::RunUpdate(m_link, m_clock, request);
        const tarvex::UpdateOutcome& outcome = updateRun.outcome;
        const auto end = std::chrono::steady_clock::now();
        run->cpuUs = ThreadCpuUs() - cpu;
        run->wallUs = std::chrono::duration<double, std::micro>(end - start).count();
        run->deviceUs = std::chrono::duration<double, std::micro>(m_timing.Inside()).count();
        if (!outcome.succeeded || m_timing.Transfers() != TRANSFERS) {
            std::fprintf(stderr, "the update did not run through (%u transfers): %s\n",
                         m_timing.Transfers(), outcome.text.c_str());
            return false;
        }
        return true;
    }

private:
    sim::SimBus m_bus;
    sim::SimPort m_simPort{m_bus};
    bench::TimingPort m_timing{m_simPort};
    tarvex::BootLoaderLink m_link{m_timing};
    NoWaitClock m_clock;
    sim::InterfaceId m_device = 0;
    bool m_found = false;
};

bool Runs(Bench& bench, int count, std::vector<Run>* runs) {
    for (int i = 0; i < count; ++i) {
        Run run{};
        if (!bench.Update(&run)) return false;
        runs->push_back(run);
    }
    return true;
}

bool NoDelay(Bench& bench, int count) {
    bench.SetTiming(0);
    const long rssBefore = PeakRssKiB();
    std::vector<Run> runs;
    if (!Runs(bench, count, &runs)) return false;
    const double wall = Median(runs, [](const Run& r) { return r.wallUs; });
    const double cpu = Median(runs, [](const Run& r) { return r.cpuUs; });
    const double device = Median(runs, [](const Run& r) { return r.deviceUs; });
    const double program = Median(runs, [](const Run& r) { return r.ProgramUs(); });
    std::printf("(a) device without delays, median of %d updates of %u transfers\n", count,
                TRANSFERS);
    std::printf("    whole update            %8.1f us wall, %8.1f us CPU\n", wall, cpu);
    std::printf("    inside the device calls %8.1f us  (%.3f us a report)\n", device,
                device / TRANSFERS);
    std::printf("    the program's own       %8.1f us  (%.3f us a report)\n", program,
                program / TRANSFERS);
    std::printf("    peak resident memory    %ld KiB before the updates, %ld KiB after\n",
                rssBefore, PeakRssKiB());
    return true;
}

bool FullSpeed(Bench& bench, int count) {
    bench.SetTiming(FULL_SPEED_DELAY_US);
    std::vector<Run> runs;
    if (!Runs(bench, count, &runs)) return false;
    const double wall = Median(runs, [](const Run& r) { return r.wallUs; }) / 1000.0;
    const double device = Median(runs, [](const Run& r) { return r.deviceUs; }) / 1000.0;
    const double program = Median(runs, [](const Run& r) { return r.ProgramUs(); }) / 1000.0;
    std::printf("(b) full-speed USB timing, %u us a report and an answer, median of %d updates\n",
                FULL_SPEED_DELAY_US, count);
    std::printf("    modelled device time    %8.1f ms\n", MODELLED_DEVICE_MS);
    std::printf("    whole update            %8.1f ms = %.4f x the modelled device time\n", wall,
                wall / MODELLED_DEVICE_MS);
    std::printf("    inside the device calls %8.1f ms = %.4f x (the modelled delays as slept)\n",
                device, device / MODELLED_DEVICE_MS);
    std::printf("    added by the program    %8.3f ms = %.3f %% of the modelled device time\n",
                program, 100.0 * program / MODELLED_DEVICE_MS);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The modelled 1 ms delays are slept; without timer slack they end as close to 1 ms as
    // the kernel wakes the thread.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    Bench bench;
    if (!bench.Ready()) {
        std::fprintf(stderr, "the simulated device was not found\n");
        return 1;
    }
    if (!NoDelay(bench, quick ? 3 : 500)) return 1;
    if (!FullSpeed(bench, quick ? 1 : 7)) return 1;
    return 0;
}
