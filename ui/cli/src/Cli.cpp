// SPDX-License-Identifier: MIT
#include "cli/Cli.h"

#include "Console.h"
#include "DeviceRun.h"
#include "Options.h"

#include "device/Version.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace cli {
namespace {

// The longest pause between two listings while waiting. It also bounds the delay where no change
// hint comes: such a device is found by the next listing, about 250 ms later at most.
constexpr std::chrono::milliseconds POLL_INTERVAL{250};

// The interfaces with the device's ids; with --wait, listed again until one (or the one named
// by --device) is there or the deadline has passed, on the clock's monotonic time, whatever the
// listings cost. The port's change hint cuts a poll's wait short, so a device plugged in is
// listed at once; hints for other devices only bring the next listing forward. Listing sends
// nothing to a device.
std::vector<hid::InterfaceInfo> FindInterfaces(Environment& env, const Options& options) {
    // With waitSeconds 0 the deadline has been reached by the first check below, so the loop lists
    // once and returns whatever it found.
    const auto deadline = env.clock.Now() + std::chrono::seconds(options.waitSeconds);
    // The mutex, the condition variable and the flag are declared before the watch because its
    // callback refers to all three: locals are destroyed in reverse order, so the watch goes first
    // and they outlive it.
    std::mutex mutex;
    std::condition_variable hinted;
    bool changed = false;
    std::unique_ptr<hid::ChangeWatch> watch;
    if (options.waitSeconds > 0) {
        watch = env.port.WatchChanges([&] {
            {
                // Set under the mutex that the waiting loop holds while it tests the flag.
                // Otherwise a hint could fall between the test and the sleep and go unheard until
                // the interval ran out. The inner block releases the mutex before the
                // notification, so the woken thread can take it.
                std::lock_guard<std::mutex> lock(mutex);
                changed = true;
            }
            hinted.notify_all();
        });
        // Without a watch the loop still works, on the interval alone; the user is told only when
        // the port gives a reason.
        const hid::Result watching = env.port.WatchResult();
        if (!watch && watching != hid::Result::Ok)
            env.err << env.programName << ": device changes cannot be followed ("
                    << hid::Explain(watching) << "): looking every " << POLL_INTERVAL.count()
                    << " ms" << std::endl;
    }
    for (;;) {
        // Listed without holding the mutex, so a hint can arrive meanwhile. It then leaves the
        // flag set, the next wait returns at once and the list is made again.
        auto found = env.port.List(tarvex::DEVICE_VENDOR_ID, tarvex::DEVICE_PRODUCT_ID);
        // With --device, other devices in the list do not end the wait: the named path itself must
        // be there.
        const bool wanted = options.device ? std::any_of(found.begin(), found.end(),
                                                         [&](const hid::InterfaceInfo& i) {
                                                             return i.path == *options.device;
                                                         })
                                           : !found.empty();
        // Read after the listing, so that a slow listing counts against the deadline. At the
        // deadline the list is returned even if the named path is not in it, and the caller has to
        // check.
        const auto now = env.clock.Now();
        if (wanted || now >= deadline) return found;
        // Rounded up: with 0.4 ms left, rounding down would give a wait of zero, and the loop
        // would list without pause until the deadline. The smaller of the two times is waited, so
        // 100 ms left means 100 ms, not 250.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        std::unique_lock<std::mutex> lock(mutex);
        env.clock.WaitFor(hinted, lock, std::min(POLL_INTERVAL, left), [&] { return changed; });
        // Cleared while the lock is still held. Left set, it would make every later wait return at
        // once.
        changed = false;
    }
}

// Returns the exit code, so that a caller can report the error and leave in one statement.
int Usage(Environment& env, const std::string& error) {
    env.err << env.programName << ": " << error << " (see --help)" << std::endl;
    return EXIT_USAGE;
}

} // namespace

// Only the program's name and the release are filled in. Options, signals and exit codes are
// written out by hand, so a change to any of them has to be made here too.
std::string UsageText(const std::string& name, const tarvex::Release& release) {
    return "Usage: " + name +
           " COMMAND [OPTIONS]\n"
           "\n"
           "Updates the firmware of the device to the built-in release " +
           tarvex::FormatVersion(release.version) +
           ".\n"
           "\n"
           "Commands:\n"
           "  list                 every attached interface with the device's ids\n"
           "  info   [--device PATH]\n"
           "                       the device's name, version and mode byte, and the release\n"
           "  update [--force] [--device PATH | --all]\n"
           "                       identifies the device and writes the release to it (to\n"
           "                       every recognised device with --all, in parallel)\n"
           "  verify [--device PATH | --all]\n"
           "                       compares each block's checksum with the release; writes "
           "nothing\n"
           "\n"
           "Options:\n"
           "  --device PATH        the interface to use (see list); default: the first found\n"
           "  --all                every recognised device attached\n"
           "  --force              lets an equal or newer device version be updated\n"
           "  --wait SECONDS       waits up to that long for a device to appear\n"
           "  --json               one JSON object per device on standard output\n"
           "  --quiet              no progress and no success message\n"
           "  --version            the program's version and release\n"
           "  --help               this text\n"
           "\n"
           "Stopping: SIGINT (Ctrl+C), SIGTERM (kill, a service stop) and SIGHUP (a closed\n"
           "terminal or ssh session), and on Windows Ctrl+C, Ctrl+Break and the console's\n"
           "close, logoff or shutdown, each stop the program the same way:\n"
           "  before the first erase it ends at once, nothing written: exit code 128 + the\n"
           "    signal's number (130 SIGINT, 143 SIGTERM, 129 SIGHUP; 130 on Windows);\n"
           "  once blocks are being written, each device stops after its current block,\n"
           "    never in the middle of one: exit code 3.\n"
           "  A signal ignored when the program starts (nohup) stays ignored.\n"
           "\n"
           "Exit codes (with --all, the highest of the devices' codes):\n"
           "  0   done, or all blocks match\n"
           "  1   refused: an unknown device, the mode byte, or version without --force\n"
           "  2   no device (also list with none attached), or no access to it\n"
           "  3   a step failed, or the update was stopped: the message names it\n"
           "  4   verify found blocks that differ\n"
           "  64  bad usage; nothing was sent to a device\n";
}

// Serves both the closing message of a device that could not be opened and the hints after a list.
std::string NoAccessHint(const std::string& path, hid::Result why, const hid::Port& port) {
    switch (why.kind) {
    case hid::Result::Busy:
        return "No access to " + path + " (busy): " + port.BusyHint().remedy;
    case hid::Result::NoAccess:
        return "No access to " + path + " (" + hid::Describe(why) +
               "): " + port.NoAccessHint().remedy;
    default:
        // Not a refusal of this user: the platform's remedy for one would mislead.
        return "Cannot open " + path + " (" + hid::Explain(why) + ").";
    }
}

// Help and version are answered before the port is used, so they work without a device or a
// working HID library.
int Run(const std::vector<std::string>& args, Environment& env) {
    const Parsed parsed = ParseOptions(args);
    // Tested before --help and --version, so a command line with an error in it gets the error
    // even if it also asks for one of these.
    if (!parsed.error.empty()) return Usage(env, parsed.error);
    const Options& options = parsed.options;
    if (options.help) {
        env.out << UsageText(env.programName, env.release) << std::flush;
        return EXIT_DONE;
    }
    if (options.version) {
        env.out << env.programName << " " << TARVEX_PROGRAM_VERSION << " (release "
                << tarvex::FormatVersion(env.release.version) << ")" << std::endl;
        return EXIT_DONE;
    }

    // A failed start is reported but does not end the run: the listing is still tried, and its
    // result decides the exit code.
    const hid::Result started = env.port.StartResult();
    if (started != hid::Result::Ok)
        env.err << env.programName << ": the HID library could not start (" << hid::Explain(started)
                << ")" << std::endl;

    const std::vector<hid::InterfaceInfo> interfaces = FindInterfaces(env, options);
    // Comes before the test for an empty list, so a --device path with nothing attached ends as
    // bad usage, not as "No device found."
    if (options.device &&
        std::none_of(interfaces.begin(), interfaces.end(),
                     [&](const hid::InterfaceInfo& i) { return i.path == *options.device; }))
        return Usage(env, "--device " + *options.device + " matches no attached device");

    // --quiet turns off only the progress here; errors still go through Err.
    Console console(env.out, env.err, env.errIsTerminal, !options.quiet);
    if (interfaces.empty()) {
        console.Err("No device found.");
        return EXIT_NO_DEVICE;
    }
    DeviceRun run(env, console, options);
    switch (options.command) {
    case Command::List:
        return run.List(interfaces);
    case Command::Info:
        return run.Info(interfaces);
    case Command::Update:
        return run.Update(interfaces);
    case Command::Verify:
        return run.Verify(interfaces);
    // Without a command nothing is run, and the exit code is that of bad usage.
    case Command::None:
        break;
    }
    return EXIT_USAGE;
}

} // namespace cli
