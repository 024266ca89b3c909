// SPDX-License-Identifier: MIT
// The Windows half of the hot-plug benchmark under Wine: the monitor on the Windows port, with
// the port's device notifications or with them hidden (the 1 s search and the 200 ms keep-alive
// alone). Prints a line for each moment that matters, with the system's time in nanoseconds
// since 1970; under Wine that is the Linux host's real-time clock, the clock the Linux half
// times the kernel's events on:
//   ready T           the monitor runs (and its watch, with --hints)
//   hinted T          the port's device notification came
//   listed T          a search listed the interfaces
//   opened T          an interface was opened
//   closed T          the monitor let go of an interface
//   recognised T      a device was recognised (also: unknown, lost, no-access, busy)
// Runs until its input ends.
// usage: tarvex-monitor-times --hints|--no-hints
// Exit codes: 0 done, 1 the monitor or its watch could not start, 2 bad usage.
#include "../ObservedPort.h"

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// The system's time as nanoseconds since 1970: FILETIME counts 100 ns from 1601.
long long UnixNanoseconds() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t ticks = (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr std::uint64_t FROM_1601_TO_1970 = 116444736000000000ULL;
    return static_cast<long long>(ticks - FROM_1601_TO_1970) * 100;
}

// One line per moment, whole, from whichever thread it comes.
class Lines {
public:
    void Say(const char* what) {
        const long long at = UnixNanoseconds();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::printf("%s %lld\n", what, at);
        std::fflush(stdout);
    }

private:
    std::mutex m_mutex;
};

const char* Name(bench::ObservedPort::Moment moment) {
    switch (moment) {
    case bench::ObservedPort::Moment::Hinted:
        return "hinted";
    case bench::ObservedPort::Moment::Listed:
        return "listed";
    case bench::ObservedPort::Moment::Opened:
        return "opened";
    case bench::ObservedPort::Moment::Closed:
        return "closed";
    }
    return "?";
}

const char* Name(tarvex::MonitorEvent::Kind kind) {
    switch (kind) {
    case tarvex::MonitorEvent::Kind::Recognised:
        return "recognised";
    case tarvex::MonitorEvent::Kind::Unknown:
        return "unknown";
    case tarvex::MonitorEvent::Kind::Lost:
        return "lost";
    case tarvex::MonitorEvent::Kind::NoAccess:
        return "no-access";
    case tarvex::MonitorEvent::Kind::Busy:
        return "busy";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "--hints" && mode != "--no-hints") {
        std::fprintf(stderr, "usage: %s --hints|--no-hints\n", argv[0]);
        return 2;
    }
    Lines lines;
    const auto system = hid::MakeSystemPort();
    bench::ObservedPort port(*system, mode == "--hints",
                             [&](bench::ObservedPort::Moment moment) { lines.Say(Name(moment)); });
    tarvex::SharedLink link(port);
    tarvex::Monitor monitor(link, tarvex::SystemClock(), [&](const tarvex::MonitorEvent& event) {
        lines.Say(Name(event.kind));
    });
    if (!monitor.Start()) {
        std::fprintf(stderr, "the monitor did not start\n");
        return 1;
    }
    if (const hid::Result watch = port.WatchResult(); watch != hid::Result::Ok) {
        std::fprintf(stderr, "no device notifications: %s\n", hid::Explain(watch).c_str());
        return 1;
    }
    lines.Say("ready");
    while (std::fgetc(stdin) != EOF) {
    }
    monitor.Stop();
    return 0;
}
