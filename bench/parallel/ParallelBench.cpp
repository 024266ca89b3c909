// SPDX-License-Identifier: MIT
// The command line's update --all on 1, 2 and 4 simulated devices at full-speed USB timing:
// each device on its own link and thread, so four should take about as long as one.
// Goal: four devices in at most 1.2 x the time of one.
//
//   bench_parallel          median of 5 runs per count
//   bench_parallel --quick  one run per count (CTest: that it works; no time is checked)
#include "cli/Cli.h"

#include "clock/Clock.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/prctl.h>
#include <vector>

namespace {

constexpr unsigned FULL_SPEED_DELAY_US = 1000; // one 1 ms frame per report and per answer
constexpr double GOAL = 1.2;

// One update --all over `devices` fresh devices; its wall time in ms, or a negative value when
// the update did not succeed on every device.
double RunOnce(unsigned devices) {
    sim::SimBus bus;
    sim::SimPort port(bus);
    sim::Faults faults;
    faults.version = 0x0122;
    faults.reportDelayUs = FULL_SPEED_DELAY_US;
    faults.answerDelayUs = FULL_SPEED_DELAY_US;
    for (unsigned i = 0; i < devices; ++i)
        bus.PlugDevice(faults);
    std::ostringstream out, err;
    cli::StopSignal stop;
    cli::Environment env{port, tarvex::SystemClock(), out, err, stop, "bench"};
    const auto start = std::chrono::steady_clock::now();
    const int code = cli::Run({"update", "--all", "--quiet"}, env);
    const auto end = std::chrono::steady_clock::now();
    if (code != cli::EXIT_DONE) {
        std::fprintf(stderr, "update --all on %u devices ended with %d:\n%s", devices, code,
                     err.str().c_str());
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // The modelled 1 ms delays are slept; without timer slack they end close to 1 ms.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 5;

    std::printf("update --all at full-speed USB timing (%u us a report and an answer), median of "
                "%d runs\n",
                FULL_SPEED_DELAY_US, runs);
    double one = 0;
    double four = 0;
    for (unsigned devices : {1u, 2u, 4u}) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            const double ms = RunOnce(devices);
            if (ms < 0) return 1;
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        if (devices == 1) one = median;
        if (devices == 4) four = median;
        std::printf("    %u device%s  %8.1f ms  = %.3f x one device\n", devices,
                    devices == 1 ? " " : "s", median, median / one);
    }
    const double ratio = four / one;
    std::printf("four devices: %.3f x the time of one (goal: at most %.1f x): %s\n", ratio, GOAL,
                ratio <= GOAL ? "met" : "NOT met");
    return 0;
}
