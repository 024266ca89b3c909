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

// What a call came to. Anything but Ok is a failure: its kind says what happened, and the
// system's own code and text say why, as the platform gave them (none for a failure the port
// or the simulated bus makes itself, such as a read that ran out its bound).
struct Result {
    enum class Kind {
        Ok,
        Gone,     // the interface is no longer there
        TimedOut, // no report came, or the report was not taken, within the bound
        NoAccess, // present, but this user may not open it
        Busy,     // present, but held elsewhere without sharing
        Failed,   // any other error
    };
    // Where the code comes from.
    enum class Source {
        None,
        Errno,     // errno, on Linux
        LastError, // GetLastError(), on Windows
    };
    // `hid::Result::Gone` names a kind, and a kind is a result without a system's reason.
    static constexpr Kind Ok = Kind::Ok;
    static constexpr Kind Gone = Kind::Gone;
    static constexpr Kind TimedOut = Kind::TimedOut;
    static constexpr Kind NoAccess = Kind::NoAccess;
    static constexpr Kind Busy = Kind::Busy;
    static constexpr Kind Failed = Kind::Failed;

    Result(Kind k = Kind::Ok) : kind(k) {}
    Result(Kind k, Source from, long systemCode, std::string systemText)
        : kind(k), source(from), code(systemCode), text(std::move(systemText)) {}

    Kind kind = Kind::Ok;
    Source source = Source::None;
    long code = 0;
    std::string text; // the system's text for the code

    friend bool operator==(const Result& r, Kind k) { return r.kind == k; }
    friend bool operator!=(const Result& r, Kind k) { return r.kind != k; }
    friend bool operator==(Kind k, const Result& r) { return r.kind == k; }
    friend bool operator!=(Kind k, const Result& r) { return r.kind != k; }
    friend bool operator==(const Result& a, const Result& b) {
        return a.kind == b.kind && a.source == b.source && a.code == b.code && a.text == b.text;
    }
    friend bool operator!=(const Result& a, const Result& b) { return !(a == b); }
};

// A short lower-case phrase for the kind: "permission denied", "timed out", ...
const char* Describe(Result::Kind kind);
inline const char* Describe(const Result& result) {
    return Describe(result.kind);
}
// What happened, with the system's reason when there is one, for a message: "device gone
// (errno 19: No such device)", "denied (error 5: Access is denied.)", "timed out after 2 s"
// (with the bound that ran out).
std::string Explain(const Result& result, std::chrono::milliseconds bound = {});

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
    // Opens an interface for reading and writing reports. While a handle is open the interface
    // is held against our other programs, which find it Busy; this program may open it again.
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
    // Why WatchChanges gave no watch on a platform that tells of changes: its events could not
    // be followed. Ok when it gave one, or when the platform tells of none.
    virtual Result WatchResult() const { return Result::Ok; }
    // Why the platform's HID stack could not start, or Ok: nothing can be listed or opened
    // without it.
    virtual Result StartResult() { return Result::Ok; }
};

// The platform's own port: hidapi on Linux, SetupAPI and HID on Windows (chosen at link time).
std::unique_ptr<Port> MakeSystemPort();

} // namespace hid
