// SPDX-License-Identifier: MIT
#include "DemoOptions.h"

#include <cerrno>
#include <cstdlib>

namespace clidemo {
namespace {

constexpr unsigned FULL_SPEED_DELAY_US = 1000; // one 1 ms frame per report and per answer

// Base 0 lets strtoul read the prefix, so "0x10" gives 16, "010" gives 8 and "10" gives 10.
// `*value` is written even when the result is false, so callers use it only after true.
bool Number(const std::string& text, unsigned long max, unsigned long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would
    // otherwise fail a good number.
    errno = 0;
    *value = std::strtoul(text.c_str(), &end, 0);
    // The end check refuses trailing text such as "12x". The sign check is needed because strtoul
    // accepts "-1" and wraps it to a huge unsigned value.
    return errno == 0 && *end == '\0' && text[0] != '-' && *value <= max;
}

} // namespace

// The defaults quoted here are set in ParseDemoOptions and DemoSetup; change them together.
const char DEMO_USAGE[] =
    "Demo options, before the command, each applied to every simulated device:\n"
    "  --devices N                how many devices are attached (default 1; 0 for none)\n"
    "  --device-version 0xMMmm    the version the device reports (default 0x0122)\n"
    "  --mode-byte 0xNN           the mode byte (default 0x96)\n"
    "  --unplug-after N           the device goes away after its N-th transfer\n"
    "  --never-answer             the device never answers\n"
    "  --wrong-checksum-block K   the device reports a wrong checksum for block K\n"
    "  --full-speed               full-speed USB timing\n"
    "  --flashed                  the device's flash already holds the release\n"
    "  --only-device N            the faults above apply to the N-th device only\n"
    "  --no-access                the devices are present but may not be opened\n"
    "  --hold-at-block N          the update holds before block N (0: before the first erase)\n"
    "                             until a stop is asked for\n"
    "  --show-traffic             at the end, the number of reports the devices took\n"
    "  --time-scale X             the device's waits and read bounds take X times as long\n";

// Consumes options from the front and stops at the first argument it does not know. With
// "--devices 2 update --force", the loop takes two arguments, breaks at "update", and `rest`
// becomes "update --force". A repeated option keeps its last value. On an error it returns at once
// with `rest` still empty, so callers check `error` first.
DemoParsed ParseDemoOptions(const std::vector<std::string>& args) {
    DemoParsed parsed;
    DemoSetup& s = parsed.setup;
    s.faults.version = 0x0122;
    s.faults.modeByte = 0x96;
    // Declared outside the loop because the split into `rest` needs the position where it ended.
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--devices" || arg == "--device-version" ||
                                arg == "--mode-byte" || arg == "--unplug-after" ||
                                arg == "--wrong-checksum-block" || arg == "--time-scale" ||
                                arg == "--only-device" || arg == "--hold-at-block";
        // Checked once here, so that the branches below and `bad` can read args[i + 1] without a
        // bounds check.
        if (takesValue && i + 1 >= args.size()) {
            parsed.error = arg + " needs a value";
            return parsed;
        }
        unsigned long n = 0;
        // Sets the error and returns a copy of `parsed` for the caller to return. It reads `i` by
        // reference, so it must run before `i` moves on to the value.
        auto bad = [&](const char* what) {
            parsed.error = arg + " takes " + what + ", not '" + args[i + 1] + "'";
            return parsed;
        };
        if (arg == "--devices") {
            if (!Number(args[i + 1], 16, &n)) return bad("a count from 0 to 16");
            s.devices = static_cast<unsigned>(n);
        } else if (arg == "--device-version") {
            if (!Number(args[i + 1], 0xFFFF, &n)) return bad("a version such as 0x0122");
            s.faults.version = static_cast<std::uint16_t>(n);
        } else if (arg == "--mode-byte") {
            if (!Number(args[i + 1], 0xFF, &n)) return bad("a byte such as 0x96");
            s.faults.modeByte = static_cast<std::uint8_t>(n);
        } else if (arg == "--unplug-after") {
            // Zero is refused because DemoMain uses 0 to switch this fault off.
            if (!Number(args[i + 1], 1000000, &n) || n == 0) return bad("a transfer count from 1");
            s.faults.unplugAfterTransfers = static_cast<unsigned>(n);
        } else if (arg == "--wrong-checksum-block") {
            // Block 0 is a real block, so the field is signed and -1 stands for no wrong checksum.
            if (!Number(args[i + 1], 34, &n)) return bad("a block from 0 to 34");
            s.faults.wrongChecksumBlock = static_cast<int>(n);
        } else if (arg == "--only-device") {
            // Zero is refused because in `onlyDevice` it means all devices.
            if (!Number(args[i + 1], 16, &n) || n == 0) return bad("a device from 1");
            s.onlyDevice = static_cast<unsigned>(n);
        } else if (arg == "--hold-at-block") {
            if (!Number(args[i + 1], 34, &n)) return bad("a block from 0 to 34");
            s.holdAtBlock = static_cast<unsigned>(n);
        } else if (arg == "--time-scale") {
            char* end = nullptr;
            s.timeScale = std::strtod(args[i + 1].c_str(), &end);
            // The range test is negated so that "nan", which strtod accepts, is refused too. An
            // empty value converts to 0 and fails here as well.
            if (*end != '\0' || !(s.timeScale > 0 && s.timeScale <= 1))
                return bad("a factor in (0, 1]");
        } else if (arg == "--never-answer") {
            s.faults.neverAnswer = true;
            // Options without a value skip the extra step at the loop's end, which would swallow
            // the next argument.
            continue;
        } else if (arg == "--full-speed") {
            s.faults.reportDelayUs = FULL_SPEED_DELAY_US;
            s.faults.answerDelayUs = FULL_SPEED_DELAY_US;
            continue;
        } else if (arg == "--flashed") {
            s.flashed = true;
            continue;
        } else if (arg == "--no-access") {
            s.noAccess = true;
            continue;
        } else if (arg == "--show-traffic") {
            s.showTraffic = true;
            continue;
        } else {
            break; // the program's own options and command from here
        }
        ++i; // the value
    }
    parsed.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return parsed;
}

} // namespace clidemo
