// SPDX-License-Identifier: MIT
// How soon the program follows a device that comes and goes behind the real HID stack: the
// time from creating a uhid device to the monitor's first version request on it, and from
// destroying it to the monitor letting go of its handle. The monitor runs on the real clock,
// once over the port as it is (the kernel's device events hint it) and once over the same port
// with its hints hidden (the 1 s search and the 200 ms keep-alive alone). The cycles are spread
// evenly over the monitor's waits. Runs in the kernel test's guest, which has the kernel;
// prints its figures and checks no time.
#include "sim/uhid/UhidBootLoader.h"

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using tarvex::MonitorEvent;

constexpr int CYCLES = 10;
constexpr auto GUARD = std::chrono::seconds(10);

// The port with its hints hidden: a system that gives no device events.
class PortWithoutHints : public hid::Port {
public:
    explicit PortWithoutHints(hid::Port& port) : m_port(port) {}
    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        return m_port.List(vendorId, productId);
    }
    hid::Opened Open(const std::string& path) override { return m_port.Open(path); }
    hid::AccessHint NoAccessHint() const override { return m_port.NoAccessHint(); }

private:
    hid::Port& m_port;
};

// The monitor's events with the moment each came.
class TimedEvents {
public:
    void Push(const MonitorEvent& event) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({event.kind, Clock::now()});
        }
        m_added.notify_all();
    }
    std::optional<Clock::time_point> WaitFor(MonitorEvent::Kind kind, std::size_t from) {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::optional<Clock::time_point> at;
        m_added.wait_for(lock, GUARD, [&] {
            for (std::size_t i = from; i < m_events.size() && !at; ++i)
                if (m_events[i].first == kind) at = m_events[i].second;
            return at.has_value();
        });
        return at;
    }
    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<std::pair<MonitorEvent::Kind, Clock::time_point>> m_events;
};

struct Figures {
    std::vector<double> toFirstRequest;
    std::vector<double> toRelease;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Print(const char* what, const std::vector<double>& v) {
    std::printf("BENCH hotplug %-45s median %7.1f ms  worst %7.1f ms  (", what, Median(v),
                *std::max_element(v.begin(), v.end()));
    for (std::size_t i = 0; i < v.size(); ++i)
        std::printf("%s%.1f", i ? " " : "", v[i]);
    std::printf(")\n");
    std::fflush(stdout);
}

Figures RunCycles(hid::Port& port) {
    tarvex::SharedLink link(port);
    TimedEvents events;
    tarvex::Monitor monitor(link, tarvex::SystemClock(),
                            [&](const MonitorEvent& e) { events.Push(e); });
    Figures figures;
    EXPECT_TRUE(monitor.Start());
    Clock::time_point searchStarted = Clock::now(); // the monitor's first search wait begins
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        // Created at an even spread over the 1 s search wait, destroyed at an even spread over
        // the 200 ms keep-alive wait.
        std::this_thread::sleep_until(searchStarted + std::chrono::milliseconds(50 + 100 * cycle));
        sim::Faults faults;
        faults.version = 0x0122;
        faults.modeByte = 0x96;
        sim::uhid::UhidBootLoader device(faults);
        const std::size_t from = events.Size();
        const Clock::time_point created = Clock::now();
        std::string error;
        if (!device.Plug(&error)) {
            ADD_FAILURE() << "virtual device not created: " << error;
            break;
        }
        while (device.Device().OutputCount() == 0 && Clock::now() - created < GUARD)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const Clock::time_point asked = Clock::now();
        const auto shown = events.WaitFor(MonitorEvent::Kind::Recognised, from);
        if (device.Device().OutputCount() == 0 || !shown) {
            ADD_FAILURE() << "cycle " << cycle << ": the device was not found";
            break;
        }
        figures.toFirstRequest.push_back(Ms(asked - created).count());

        std::this_thread::sleep_until(*shown + std::chrono::milliseconds(210 + 20 * cycle));
        const Clock::time_point destroyed = Clock::now();
        device.Unplug();
        const auto lost = events.WaitFor(MonitorEvent::Kind::Lost, from + 1);
        if (!lost) {
            ADD_FAILURE() << "cycle " << cycle << ": the loss was not noticed";
            break;
        }
        // The handle is closed before the loss is reported.
        figures.toRelease.push_back(Ms(*lost - destroyed).count());
        searchStarted = *lost;
    }
    monitor.Stop();
    return figures;
}

TEST(HotplugBench, CreateToFirstRequestAndDestroyToRelease) {
    auto port = hid::MakeSystemPort();
    PortWithoutHints withoutHints(*port);

    const Figures before = RunCycles(withoutHints);
    const Figures after = RunCycles(*port);
    ASSERT_EQ(before.toFirstRequest.size(), std::size_t(CYCLES));
    ASSERT_EQ(after.toFirstRequest.size(), std::size_t(CYCLES));
    Print("without hints: create -> first version request", before.toFirstRequest);
    Print("without hints: destroy -> handle closed", before.toRelease);
    Print("with hints:    create -> first version request", after.toFirstRequest);
    Print("with hints:    destroy -> handle closed", after.toRelease);
}

} // namespace
