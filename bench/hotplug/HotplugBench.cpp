// SPDX-License-Identifier: MIT
// How soon the program follows a device that comes and goes behind the real HID stack: the
// time from creating a uhid device to the monitor's first version request on it, and from
// destroying it to the monitor letting go of its handle. The monitor runs on the real clock,
// once over the port as it is (the kernel's device events hint it) and once over the same port
// with its hints hidden (the 1 s search and the 200 ms keep-alive alone). The cycles are spread
// evenly over the monitor's waits. Runs in the kernel test's guest, which has the kernel;
// prints its figures and checks no time.
#include "Cycle.h"
#include "Figures.h"
#include "ObservedPort.h"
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
#include <functional>
#include <memory>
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

// When the observed port's listings began and its opens succeeded.
class PortTimes {
public:
    void Note(bench::ObservedPort::Moment moment) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (moment == bench::ObservedPort::Moment::Listed) m_listings.push_back(Clock::now());
        if (moment == bench::ObservedPort::Moment::Opened) m_opens.push_back(Clock::now());
    }

    // The first open at or after `from`, and the listing that led to it.
    std::optional<std::pair<Clock::time_point, Clock::time_point>>
    OpenedFrom(Clock::time_point from) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Clock::time_point opened : m_opens) {
            if (opened < from) continue;
            Clock::time_point listed = from;
            for (Clock::time_point t : m_listings)
                if (t <= opened) listed = std::max(listed, t);
            return std::make_pair(listed, opened);
        }
        return std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_listings;
    std::vector<Clock::time_point> m_opens;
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

// When the port's hints came: the kernel's own events, the moment the node appears or goes.
class HintTimes {
public:
    void Push() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_times.push_back(Clock::now());
    }
    // The first hint at or after `from`, waiting for it within the guard.
    std::optional<Clock::time_point> FirstFrom(Clock::time_point from) const {
        const auto until = Clock::now() + GUARD;
        while (Clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (Clock::time_point t : m_times)
                    if (t >= from) return t;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
};

// The figure that closes each cycle: every cycle that was measured has it.
const char* const RELEASED = "destroy -> handle closed";

// The monitor runs on the system's port, with its hints or without them; the port's hints time
// the kernel's events in both runs.
bench::Figures RunCycles(hid::Port& system, bool withHints) {
    HintTimes hints;
    const auto watch = system.WatchChanges([&] { hints.Push(); });
    EXPECT_NE(watch, nullptr);
    PortTimes port;
    bench::ObservedPort observed(system, withHints,
                                 [&](bench::ObservedPort::Moment moment) { port.Note(moment); });
    tarvex::SharedLink link(observed);
    TimedEvents shown;
    tarvex::Monitor monitor(link, tarvex::SystemClock(),
                            [&](const MonitorEvent& e) { shown.Push(e); });
    bench::Figures figures;
    EXPECT_TRUE(monitor.Start());
    Clock::time_point searchStarted = Clock::now(); // the monitor's first search wait begins
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        std::this_thread::sleep_until(bench::CreateMoment(searchStarted, cycle));
        sim::uhid::UhidBootLoader device(bench::CycleDevice());
        const std::size_t from = shown.Size();
        const Clock::time_point created = Clock::now();
        std::string error;
        if (!device.Plug(&error)) {
            ADD_FAILURE() << "virtual device not created: " << error;
            break;
        }
        const auto asked = bench::FirstRequest<Clock>(device, created, GUARD);
        const auto recognised = shown.WaitFor(MonitorEvent::Kind::Recognised, from);
        const auto node = hints.FirstFrom(created);
        const auto opened = port.OpenedFrom(created);
        if (!asked || !recognised || !node || !opened) {
            ADD_FAILURE() << "cycle " << cycle << ": the device was not found";
            break;
        }
        const auto [listed, open] = *opened;
        figures.Add("create -> first version request", Ms(*asked - created).count());
        figures.Add("  create -> kernel's event (node there)", Ms(*node - created).count());
        figures.Add("  kernel's event -> first version request", Ms(*asked - *node).count());
        figures.Add("    kernel's event -> search begins", Ms(listed - *node).count());
        figures.Add("    listing and open", Ms(open - listed).count());
        figures.Add("    opened -> first version request taken", Ms(*asked - open).count());

        std::this_thread::sleep_until(bench::DestroyMoment(*recognised, cycle));
        const Clock::time_point destroyed = Clock::now();
        device.Unplug();
        const auto lost = shown.WaitFor(MonitorEvent::Kind::Lost, from + 1);
        const auto removal = hints.FirstFrom(destroyed);
        if (!lost || !removal) {
            ADD_FAILURE() << "cycle " << cycle << ": the loss was not noticed";
            break;
        }
        // The handle is closed before the loss is reported.
        figures.Add(RELEASED, Ms(*lost - destroyed).count());
        figures.Add("  destroy -> kernel's event", Ms(*removal - destroyed).count());
        figures.Add("  kernel's event -> handle closed", Ms(*lost - *removal).count());
        searchStarted = *lost;
    }
    monitor.Stop();
    return figures;
}

TEST(HotplugBench, CreateToFirstRequestAndDestroyToRelease) {
    auto port = hid::MakeSystemPort();
    const bench::Figures before = RunCycles(*port, false);
    const bench::Figures after = RunCycles(*port, true);
    ASSERT_EQ(before.Count(RELEASED), std::size_t(CYCLES));
    ASSERT_EQ(after.Count(RELEASED), std::size_t(CYCLES));
    std::printf("BENCH hotplug: the monitor without hints, %d cycles\n", CYCLES);
    before.Print("hotplug");
    std::printf("BENCH hotplug: the monitor with hints, %d cycles\n", CYCLES);
    after.Print("hotplug");
}

} // namespace
