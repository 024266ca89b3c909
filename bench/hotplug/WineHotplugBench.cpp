// SPDX-License-Identifier: MIT
// How soon the Windows program follows a device that comes and goes, under Wine in the kernel
// test's guest: a uhid device is created and destroyed, spread over the monitor's waits, and
// each cycle is split at the kernel's own event. From the kernel's event that the hidraw node
// is there to the monitor's first version request, as the device sees it; from the kernel's
// event that it is gone to the monitor closing its handle. Once with the Windows port's device
// notifications and once with them hidden (the 1 s search and the 200 ms keep-alive alone).
// The udev daemon's events and the port's notifications show where the time between goes.
//
// The Windows half (tarvex-monitor-times.exe) runs the monitor and tells its moments on the
// real-time clock, which under Wine is this kernel's; this half plugs the devices, follows the
// kernel's events on the same clock and prints the figures. It checks no time, but it checks
// that the port's watch heard of every arrival and removal: the test command's quick run is
// where a real device change wakes the Windows port's watch.
// usage: tarvex-wine-hotplug-bench [--cycles N] LOADER MONITOR_TIMES_EXE
// Exit codes: 0 every cycle measured, 1 a cycle failed or a change went unnotified, 2 bad usage.
#include "Cycle.h"
#include "Figures.h"
#include "sim/uhid/UhidBootLoader.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The clock both halves read: the kernel's real-time clock.
using Wall = std::chrono::system_clock;
using Ms = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;

// How long one step of a cycle may take under the guest's emulation before the cycle fails.
constexpr auto GUARD = 30s;

// Named moments on the shared clock, in the order they came, for waiting on the first of a name.
class Moments {
public:
    void Add(std::string name, Wall::time_point at) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_moments.push_back({std::move(name), at});
        }
        m_added.notify_all();
    }
    void End() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_added.notify_all();
    }
    // The first `name` at or after `from`, waiting up to `guard` for it.
    std::optional<Wall::time_point> First(const std::string& name, Wall::time_point from,
                                          std::chrono::seconds guard = GUARD) {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::optional<Wall::time_point> found;
        m_added.wait_for(lock, guard, [&] {
            for (const auto& [n, at] : m_moments)
                if (n == name && at >= from) {
                    found = at;
                    return true;
                }
            return m_ended;
        });
        return found;
    }
    // The last `name` within [from, until], if any came.
    std::optional<Wall::time_point> Last(const std::string& name, Wall::time_point from,
                                         Wall::time_point until) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::optional<Wall::time_point> found;
        for (const auto& [n, at] : m_moments)
            if (n == name && at >= from && at <= until) found = at;
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<std::pair<std::string, Wall::time_point>> m_moments;
    bool m_ended = false;
};

// Events on hidraw nodes ("add", "remove") from one source: "kernel", as they leave the
// kernel, or "udev", once the udev daemon has handled them, which is when Wine's HID bus hears.
class HidrawEvents {
public:
    explicit HidrawEvents(const char* source) {
        m_udev = udev_new();
        m_stop = eventfd(0, EFD_CLOEXEC);
        if (m_udev) m_monitor = udev_monitor_new_from_netlink(m_udev, source);
        if (!m_monitor || m_stop < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0)
            return;
        m_thread = std::thread([this] { Run(); });
    }
    ~HidrawEvents() {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            if (write(m_stop, &one, sizeof one) < 0) std::perror("eventfd");
            m_thread.join();
        }
        if (m_stop >= 0) close(m_stop);
        if (m_monitor) udev_monitor_unref(m_monitor);
        if (m_udev) udev_unref(m_udev);
    }
    HidrawEvents(const HidrawEvents&) = delete;
    HidrawEvents& operator=(const HidrawEvents&) = delete;

    bool Started() const { return m_thread.joinable(); }
    Moments& Seen() { return m_seen; }

private:
    void Run() {
        pollfd fds[] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
            const Wall::time_point at = Wall::now();
            if (udev_device* device = udev_monitor_receive_device(m_monitor)) {
                if (const char* action = udev_device_get_action(device)) m_seen.Add(action, at);
                udev_device_unref(device);
            }
        }
    }

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_stop = -1;
    Moments m_seen;
    std::thread m_thread;
};

// The Windows half, started under Wine: its lines "<moment> <nanoseconds since 1970>" become
// moments. It ends when its input is closed.
class WindowsHalf {
public:
    WindowsHalf(const std::string& loader, const std::string& program, bool hints) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string mode = hints ? "--hints" : "--no-hints";
        std::vector<char*> argv{const_cast<char*>(loader.c_str()),
                                const_cast<char*>(program.c_str()), mode.data(), nullptr};
        if (posix_spawn(&m_pid, loader.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_reader = std::thread([this, fd = out[0]] { Read(fd); });
    }
    ~WindowsHalf() {
        if (m_input >= 0) close(m_input); // the half stops its monitor and ends
        if (m_pid > 0) {
            int status = 0;
            for (int tries = 0; tries < 300 && waitpid(m_pid, &status, WNOHANG) == 0; ++tries)
                std::this_thread::sleep_for(100ms);
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_reader.joinable()) m_reader.join();
    }
    WindowsHalf(const WindowsHalf&) = delete;
    WindowsHalf& operator=(const WindowsHalf&) = delete;

    Moments& Told() { return m_told; }

private:
    void Read(int fd) {
        FILE* lines = fdopen(fd, "r");
        char line[128];
        while (lines && std::fgets(line, sizeof line, lines)) {
            char name[32];
            long long ns = 0;
            if (std::sscanf(line, "%31s %lld", name, &ns) == 2)
                m_told.Add(name, Wall::time_point(std::chrono::duration_cast<Wall::duration>(
                                     std::chrono::nanoseconds(ns))));
        }
        if (lines) std::fclose(lines);
        m_told.End();
    }

    pid_t m_pid = -1;
    int m_input = -1;
    Moments m_told;
    std::thread m_reader;
};

// The kernel's events and the udev daemon's, on the same clock.
struct SystemEvents {
    HidrawEvents kernel{"kernel"};
    HidrawEvents udev{"udev"};
};

// The figure that closes each cycle: every cycle that was measured has it.
const char* const CLOSED = "kernel's event -> handle closed";

double Between(Wall::time_point from, Wall::time_point to) {
    return Ms(to - from).count();
}

// With its notifications, the Windows half heard of every arrival and every removal: a
// notification came between each cycle's udev "add" and its "remove", and another after the
// "remove" and before the next cycle's "add". Checked once the cycles are over, so that waiting
// for a late one does not move the next cycle.
bool EveryChangeNotified(Moments& told,
                         const std::vector<std::pair<Wall::time_point, Wall::time_point>>& events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto [added, removed] = events[i];
        const auto arrival = told.First("hinted", added, 0s);
        if (!arrival || *arrival >= removed) {
            std::printf("cycle %zu: no device notification of the arrival\n", i);
            return false;
        }
        const auto removal = told.First("hinted", removed);
        if (!removal || (i + 1 < events.size() && *removal >= events[i + 1].first)) {
            std::printf("cycle %zu: no device notification of the removal\n", i);
            return false;
        }
    }
    return true;
}

// `cycles` devices created and destroyed under the Windows half; false when one was not seen.
bool RunCycles(const std::string& loader, const std::string& program, bool hints, int cycles,
               SystemEvents& system, bench::Figures& figures) {
    const Wall::time_point spawned = Wall::now();
    WindowsHalf windows(loader, program, hints);
    Moments& told = windows.Told();
    // A Wine process starts in seconds under the guest's emulation.
    const auto ready = told.First("ready", spawned - 1s, 300s);
    if (!ready) {
        std::printf("the Windows half did not start\n");
        return false;
    }
    // Its clock is this kernel's: its start lies between the spawn and now.
    if (*ready < spawned || *ready > Wall::now()) {
        std::printf("the Windows half's clock is not this kernel's (ready %.1f ms after spawn)\n",
                    Between(spawned, *ready));
        return false;
    }
    Wall::time_point searchStarted = *ready;
    // Each cycle's udev events, for the notifications' check once the cycles are over.
    std::vector<std::pair<Wall::time_point, Wall::time_point>> udevEvents;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::this_thread::sleep_until(bench::CreateMoment(searchStarted, cycle));
        sim::uhid::UhidBootLoader device(bench::CycleDevice());
        const Wall::time_point created = Wall::now();
        std::string error;
        if (!device.Plug(&error)) {
            std::printf("cycle %d: virtual device not created: %s\n", cycle, error.c_str());
            return false;
        }
        const auto asked = bench::FirstRequest<Wall>(device, created, GUARD);
        const auto recognised = told.First("recognised", created);
        const auto added = system.kernel.Seen().First("add", created);
        const auto udevAdded = system.udev.Seen().First("add", created);
        const auto opened = told.First("opened", created);
        if (!asked || !recognised || !added || !udevAdded || !opened) {
            std::printf("cycle %d: the device was not found (asked %d, recognised %d, kernel's "
                        "event %d, udev's %d, opened %d)\n",
                        cycle, bool(asked), bool(recognised), bool(added), bool(udevAdded),
                        bool(opened));
            return false;
        }
        const Wall::time_point listed = told.Last("listed", *added, *opened).value_or(*added);
        // The notification, unless the 1 s search came first; only the run with them has them.
        std::optional<double> udevToHint, hintToSearch;
        if (const auto hinted = told.First("hinted", *udevAdded, 0s);
            hinted && *hinted <= *opened) {
            udevToHint = Between(*udevAdded, *hinted);
            if (listed >= *hinted) hintToSearch = Between(*hinted, listed);
        }
        figures.Add("create -> kernel's event (node there)", Between(created, *added));
        figures.Add("kernel's event -> first version request", Between(*added, *asked));
        figures.Add("  kernel's event -> udev daemon's event (node there)",
                    Between(*added, *udevAdded));
        figures.Add("  udev daemon's event -> Windows notification", udevToHint);
        figures.Add("  notification -> the search it started", hintToSearch);
        figures.Add("  kernel's event -> search begins", Between(*added, listed));
        figures.Add("  listing and open", Between(listed, *opened));
        figures.Add("  opened -> first version request", Between(*opened, *asked));

        std::this_thread::sleep_until(bench::DestroyMoment(*recognised, cycle));
        const Wall::time_point destroyed = Wall::now();
        device.Unplug();
        const auto closed = told.First("closed", destroyed);
        const auto removed = system.kernel.Seen().First("remove", destroyed);
        const auto udevRemoved = system.udev.Seen().First("remove", destroyed);
        const auto lost = told.First("lost", destroyed);
        if (!closed || !removed || !udevRemoved || !lost) {
            std::printf("cycle %d: the loss was not noticed (closed %d, kernel's event %d, "
                        "udev's %d, lost %d)\n",
                        cycle, bool(closed), bool(removed), bool(udevRemoved), bool(lost));
            return false;
        }
        std::optional<double> udevToGoneHint;
        if (const auto hinted = told.First("hinted", *udevRemoved, 0s); hinted && *hinted < *closed)
            udevToGoneHint = Between(*udevRemoved, *hinted);
        figures.Add("destroy -> kernel's event (node gone)", Between(destroyed, *removed));
        figures.Add(CLOSED, Between(*removed, *closed));
        figures.Add("  kernel's event -> udev daemon's event (node gone)",
                    Between(*removed, *udevRemoved));
        figures.Add("  udev daemon's event -> Windows notification (before the close)",
                    udevToGoneHint);
        figures.Add("  handle closed -> loss shown", Between(*closed, *lost));
        searchStarted = *lost;
        udevEvents.emplace_back(*udevAdded, *udevRemoved);
    }
    return !hints || EveryChangeNotified(told, udevEvents);
}

} // namespace

int main(int argc, char** argv) {
    int cycles = 10;
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--cycles") == 0) {
        cycles = std::atoi(argv[2]);
        arg = 3;
    }
    if (argc - arg != 2 || cycles < 1) {
        std::fprintf(stderr, "usage: %s [--cycles N] LOADER MONITOR_TIMES_EXE\n", argv[0]);
        return 2;
    }
    const std::string loader = argv[arg], program = argv[arg + 1];
    SystemEvents system;
    if (!system.kernel.Started() || !system.udev.Started()) {
        std::printf("the kernel's and the udev daemon's device events cannot be followed\n");
        return 1;
    }
    bool measured = true;
    for (const bool hints : {false, true}) {
        bench::Figures figures;
        measured = RunCycles(loader, program, hints, cycles, system, figures) && measured;
        std::printf("BENCH hotplug-wine: the Windows monitor %s its device notifications, "
                    "%zu cycles\n",
                    hints ? "with" : "without", figures.Count(CLOSED));
        figures.Print("hotplug-wine");
    }
    return measured ? 0 : 1;
}
