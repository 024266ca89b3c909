// SPDX-License-Identifier: MIT
// tarvex-uhid-device: the simulated boot loader as a kernel HID device, so the real updater
// can find, identify and update it on a Linux machine without the hardware. Run as root (it
// opens /dev/uhid); it gives the hidraw node to the user who ran sudo, so the updater needs no
// root. Lines on standard input: "unplug", "plug", "quit". Ends on quit, end of input when
// --stdin is given, Ctrl+C or SIGTERM, and prints what the device saw.
#include "sim/uhid/UhidBootLoader.h"
#include "update/Payload.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char kUsage[] =
    "usage: tarvex-uhid-device [options]\n"
    "  --version V            version the device reports (default 0x0100)\n"
    "  --mode M               mode byte (default 0x96: recognised, accepts an update)\n"
    "  --unplug-after N       go away after taking the N-th report\n"
    "  --unplug-at-erase K    go away after taking the erase of block K, unanswered\n"
    "  --never-answer         take every report, answer none\n"
    "  --fail-read-at N       leave the N-th answer unsent\n"
    "  --fail-write-at N      lose the N-th report\n"
    "  --wrong-checksum-block K  report a wrong checksum for block K\n"
    "  --report-delay-us N    time the device takes per report\n"
    "  --answer-delay-us N    time before an answer is sent\n"
    "  --knows-release        once it holds the built-in release, report its version\n"
    "  --owner UID            give the hidraw node to this user (default: $SUDO_UID)\n"
    "  --stdin                also end at the end of standard input\n"
    "  --trace                print every report taken, its fate and its answer, timed\n"
    "Lines on standard input: unplug, plug, quit.\n";

// Base 0 takes decimal, 0x hexadecimal and leading-zero octal: "0x96" gives 150, "010" gives 8.
// Empty text, trailing characters and values above max are refused, and *value is then left as it
// was.
bool ParseNumber(const char* text, unsigned long max, unsigned long* value) {
    char* end = nullptr;
    // strtoul reports overflow only through errno and does not clear it on success, so an old
    // error would be mistaken for a new one.
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (errno || !end || *end || end == text || v > max) return false;
    *value = v;
    return true;
}

struct Options {
    sim::Faults faults;
    // Negative means no owner was chosen, and Plug then leaves the node's ownership alone.
    long owner = -1;
    bool endAtEof = false;
    bool trace = false;
};

// Returns false for an unknown option or a missing or bad value, and main then prints the usage.
// An option given twice keeps its last value.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long v = 0;
        // Consumes the next argument as the option's value. When it fails, the option's name
        // matches no later branch, so the chain ends in the final else: "--version 0x10000" is
        // above 0xFFFF and is refused that way.
        auto number = [&](unsigned long max) {
            return i + 1 < argc && ParseNumber(argv[++i], max, &v);
        };
        if (arg == "--never-answer")
            o.faults.neverAnswer = true;
        else if (arg == "--knows-release") {
            const tarvex::Release release = tarvex::BuiltInRelease();
            o.faults.releaseImage = release.image;
            o.faults.releaseVersion = release.version;
        } else if (arg == "--stdin")
            o.endAtEof = true;
        else if (arg == "--trace")
            o.trace = true;
        else if (arg == "--version" && number(0xFFFF))
            o.faults.version = static_cast<uint16_t>(v);
        else if (arg == "--mode" && number(0xFF))
            o.faults.modeByte = static_cast<uint8_t>(v);
        else if (arg == "--unplug-after" && number(~0u))
            o.faults.unplugAfterReports = v;
        else if (arg == "--unplug-at-erase" && number(1023))
            o.faults.unplugAfter = {sim::BlockRequest::Erase, unsigned(v), 0};
        else if (arg == "--fail-read-at" && number(~0u))
            o.faults.failReadAt = v;
        else if (arg == "--fail-write-at" && number(~0u))
            o.faults.failWriteAt = v;
        else if (arg == "--wrong-checksum-block" && number(1023))
            o.faults.wrongChecksumBlock = int(v);
        else if (arg == "--report-delay-us" && number(10000000))
            o.faults.reportDelayUs = v;
        else if (arg == "--answer-delay-us" && number(10000000))
            o.faults.answerDelayUs = v;
        else if (arg == "--owner" && number(0x7FFFFFFF))
            o.owner = long(v);
        else
            return false;
    }
    // An explicit --owner wins over SUDO_UID. An unset or unreadable SUDO_UID is no error and
    // leaves the owner negative.
    if (o.owner < 0) {
        unsigned long uid = 0;
        if (const char* sudo = std::getenv("SUDO_UID"); sudo && ParseNumber(sudo, 0x7FFFFFFF, &uid))
            o.owner = long(uid);
    }
    return true;
}

// False means only that the kernel device could not be created. A missing node or a failed chown
// is reported on standard error, and the device stays plugged in. Runs again for each "plug" line,
// since the new kernel device gets a node of its own that needs its owner set.
bool Plug(sim::uhid::UhidBootLoader& device, long owner) {
    std::string error;
    if (!device.Plug(&error)) {
        std::fprintf(stderr, "tarvex-uhid-device: %s\n", error.c_str());
        return false;
    }
    // The kernel makes the node some time after the create event, so it is waited for, up to five
    // seconds.
    const std::string node = device.WaitForNode(5000);
    if (node.empty()) {
        std::fprintf(stderr, "tarvex-uhid-device: no hidraw node appeared (hid-generic loaded?)\n");
        return true;
    }
    // A group of -1 leaves the node's group unchanged.
    if (owner >= 0 && chown(node.c_str(), uid_t(owner), gid_t(-1)) != 0)
        std::fprintf(stderr, "tarvex-uhid-device: chown %s: %s\n", node.c_str(), strerror(errno));
    std::printf("plugged in as %s\n", node.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Help counts only as the sole argument; among others it is an unknown option, which puts the
    // usage on standard error with code 2.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (!ParseArgs(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A piped stdout is otherwise buffered in full, and a script waiting for the "plugged in as"
    // line would not see it until much later.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Both signals are blocked and read through a descriptor, so that they end the loop below and
    // the unplug and summary still run. Threads inherit the mask of the thread that starts them.
    // In a thread without it, the default action would kill the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr); // before the device's thread starts
    const int sigfd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    sim::uhid::UhidBootLoader device(options.faults);
    // The device's log, on standard error: a timed line for each report and what became of it.
    if (options.trace)
        device.TraceLines(
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // Ends with code 1 only when there is no kernel device at all.
    if (!Plug(device, options.owner)) return 1;

    pollfd fds[2] = {{sigfd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    bool input = true;
    for (;;) {
        // Standard input at its end always polls as ready, so it is left out of the set from then
        // on; otherwise the loop would spin.
        if (poll(fds, input ? 2 : 1, -1) < 0 && errno != EINTR) break;
        // The signal need not be read from the descriptor, since the loop ends here whichever it
        // was.
        if (fds[0].revents) break;
        if (!input || !fds[1].revents) continue;
        std::string line;
        if (!std::getline(std::cin, line)) {
            // With --stdin the end of input ends the program, so a parent process can stop it by
            // closing the pipe.
            if (options.endAtEof) break;
            input = false; // no terminal: run until a signal
            continue;
        }
        // Lines must match exactly; others are ignored, as is "plug" while the device is plugged
        // in.
        if (line == "quit") break;
        if (line == "unplug") {
            device.Unplug();
            std::printf("unplugged\n");
        } else if (line == "plug" && !device.IsPlugged()) {
            // The result is not needed: a failed attempt has printed its reason, and the loop goes
            // on so that "plug" can be tried again.
            Plug(device, options.owner);
        }
    }
    // Does nothing if the device is already gone, whether by command or by a fault.
    device.Unplug();
    // The counts belong to the device object, not to one kernel device, so they are still there
    // after the unplug and cover every time it was plugged in during this run.
    std::printf("reports taken: %zu, answers sent: %zu, blocks programmed: %u\n",
                device.Device().OutputCount(), device.Device().InputCount(), device.Programs());
    return 0;
}
