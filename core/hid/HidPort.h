// SPDX-License-Identifier: MIT
// The HID port: what the core needs of a platform's HID stack, shaped like hidapi. It lists the
// interfaces that carry given vendor and product ids, opens one by its path, and moves whole
// 65-byte reports (byte 0 the report id) through it, each read within a bound. Every platform
// has these calls; one backend per platform implements them (ports/), and sim/ implements them
// over the simulated bus.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hid {

constexpr std::size_t REPORT_SIZE = 65;
using Report = std::array<std::uint8_t, REPORT_SIZE>;

// What a call came to. Anything but Ok is a failure; the kinds say why.
enum class Result {
    Ok,
    Gone,     // the interface is no longer there
    TimedOut, // no report came, or the report was not taken, within the bound
    NoAccess, // present, but this user may not open it
    Busy,     // present, but held elsewhere without sharing
    Failed,   // any other error
};

// A short lower-case phrase for messages: "permission denied", "timed out", ...
const char* Describe(Result result);

struct InterfaceInfo {
    std::string path; // opens it; stable while the interface stays plugged in
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// An open interface. Closed when destroyed.
class Interface {
public:
    virtual ~Interface() = default;
    // Writes one whole report; Ok once the device has taken it.
    virtual Result Write(const Report& report) = 0;
    // Reads the next input report into `report` (report id in byte 0), waiting at most `bound`.
    virtual Result Read(Report& report, std::chrono::milliseconds bound) = 0;
};

struct Opened {
    std::unique_ptr<Interface> handle; // null unless result is Ok
    Result result = Result::Failed;
};

// What to tell a user who may not open an interface with the device's ids (NoAccess). Only the
// platform knows why that happens there and what the user can do about it.
struct AccessHint {
    std::string field;  // a few words, for the window's device name field
    std::string remedy; // what to do, as a sentence, for the command line
};

// A watch on the set of interfaces; the callback it was made with is not called once the watch
// has been destroyed. A watch ends before the port that made it.
class ChangeWatch {
public:
    virtual ~ChangeWatch() = default;
};

class Port {
public:
    virtual ~Port() = default;
    // The present interfaces with these ids, in an order that stays the same while the set of
    // interfaces does not change.
    virtual std::vector<InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Opens an interface for reading and writing reports, shared with other openers.
    virtual Opened Open(const std::string& path) = 0;
    virtual AccessHint NoAccessHint() const = 0;
    // The same for an interface that another program holds without sharing it (Busy).
    virtual AccessHint BusyHint() const = 0;
    // Calls `changed`, on a thread of the port's, whenever the set of HID interfaces may have
    // changed: one arrived or went. A hint that carries nothing: it may come for other devices'
    // interfaces, and several may come for one change. The callback returns at once and calls
    // nothing of the port. Null when the platform tells of no changes: whoever waits for a
    // device then searches on its own clock.
    virtual std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) {
        (void)changed;
        return nullptr;
    }
};

// The platform's own port: hidapi on Linux, SetupAPI and HID on Windows (chosen at link time).
std::unique_ptr<Port> MakeSystemPort();

} // namespace hid
