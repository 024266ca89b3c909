// SPDX-License-Identifier: MIT
// The simulated HID bus: interfaces that carry their own vendor and product ids and may refuse
// to open; a device interface carries a boot loader model that answers its reports. Interfaces
// can be plugged and unplugged at any moment from any thread. Every report written and read is
// logged with its 65 bytes. SimPort (sim/SimPort.h) is the HID port over it.
//
// Behaviour, as a platform's own:
//  - a listing holds the plugged interfaces with the asked ids, in plug order;
//  - a device is held by the program that opened it (one SimPort, as one process): while a
//    handle of one program is open on it, another program's open is refused as Busy and the
//    device sees nothing of it; the same program opens it as often as it likes, and the hold
//    ends with its last handle, or with the device's going away;
//  - each open handle receives its own copy of every answer (up to 64 waiting, oldest dropped),
//    a late answer too (Faults::lateAnswerAt): it goes to the handles open when it comes;
//  - a write or read on a handle whose interface went away fails, also after a replug;
//  - plugging and unplugging (a fault's unplug too) hints the port's change watches, as a
//    platform's device events do;
//  - a read waits at most its bound, and delays take their time, both scaled by the bus's time
//    scale, so that a test can shorten the device's waits as it shortens the program's.
#pragma once

#include "sim/BootLoader.h"
#include "sim/Faults.h"

#include "hid/ChangeHints.h"
#include "hid/HidPort.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using InterfaceId = int;
using HandleId = std::uint64_t;
// One program on the bus: the handles of one SimPort.
using ProgramId = unsigned;

struct InterfaceSpec {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // What opening it comes to: Ok, or NoAccess / Busy as for a node this user may not open or
    // one held elsewhere without sharing.
    hid::Result openResult = hid::Result::Ok;
};

// The device: vendor 0x0483, product 0xDF66.
InterfaceSpec DeviceSpec();

enum class Direction { Write, Read };

struct Transfer {
    Direction direction;
    InterfaceId iface;
    HandleId handle;
    // False for a write the device did not take or a read that failed or timed out.
    bool ok;
    // The 65 bytes written, or read (report id in byte 0); zero for a failed read.
    hid::Report bytes;
};

class SimBus {
public:
    SimBus() = default;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Removes every interface and handle and clears the log and the counters.
    void Reset();
    // Real time per unit of simulated time: 0.01 makes the device's delays and a read's bound
    // take 1/100 of their length. 1 unless set.
    void SetTimeScale(double scale);

    InterfaceId Plug(const InterfaceSpec& kind);
    // An interface with a boot loader behind it; kind gives its ids and open behaviour.
    InterfaceId PlugDevice(const Faults& faults = Faults{},
                           const InterfaceSpec& kind = DeviceSpec());
    // Handles to it go dead; its boot loader and flash stay for inspection and a replug.
    void Unplug(InterfaceId id);
    // Back in its place in the listing, with its flash; fault counts start afresh.
    void Replug(InterfaceId id);
    bool IsPlugged(InterfaceId id) const;
    // The interfaces ever plugged, in plug order.
    std::vector<InterfaceId> Interfaces() const;

    // New faults for a device interface; its fault counts start afresh. An answer still to
    // come (Faults::lateAnswerAt) comes all the same.
    void SetFaults(InterfaceId id, const Faults& faults);
    Faults GetFaults(InterfaceId id) const;
    // How opening the interface ends from now on.
    void SetOpenResult(InterfaceId id, hid::Result result);

    // The boot loader's flash and its honest checksum (see BootLoader).
    std::vector<std::uint8_t> ReadFlash(InterfaceId id, std::uint32_t address,
                                        std::size_t size) const;
    std::uint32_t Checksum(InterfaceId id, std::uint32_t address, unsigned count) const;
    std::string PathOf(InterfaceId id) const;

    std::vector<Transfer> Traffic() const;
    void ClearTraffic();

    // Listings made so far.
    unsigned Listings() const;
    // Open attempts on its path, successful opens, and closes of one interface.
    unsigned OpenAttempts(InterfaceId id) const;
    unsigned Opens(InterfaceId id) const;
    unsigned Closes(InterfaceId id) const;
    // Handles not yet closed, over all interfaces.
    unsigned OpenHandles() const;

    // The port's side; see sim/SimPort.h.
    // A program of its own for each port, so that each holds what it opens against the others.
    ProgramId NewProgram();
    std::unique_ptr<hid::ChangeWatch> WatchChanges(std::function<void()> changed);
    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId);
    hid::Result Open(const std::string& path, ProgramId program, HandleId* handle);
    void Close(HandleId handle);
    hid::Result Write(HandleId handle, const hid::Report& report);
    hid::Result Read(HandleId handle, hid::Report& report, std::chrono::milliseconds bound);

private:
    using Clock = std::chrono::steady_clock;

    struct Answer {
        Clock::time_point readyAt;
        BootLoader::Report data;
    };
    // An answer that comes late (Faults::lateAnswerAt): its time is set once a read waiting
    // for it has given up, and it then goes to the handles open at that time.
    struct LateAnswer {
        BootLoader::Report data;
        bool timed = false;
        Clock::time_point comesAt;
    };
    struct Interface {
        InterfaceSpec kind;
        std::string path;
        bool plugged = true;
        unsigned generation = 0;
        std::unique_ptr<BootLoader> loader;
        Faults faults;
        FaultCounter counter;
        std::optional<LateAnswer> late;
        unsigned openAttempts = 0;
        unsigned opens = 0;
        unsigned closes = 0;
    };
    struct Handle {
        InterfaceId id;
        unsigned generation;
        ProgramId program;
        std::deque<Answer> inbox;
    };

    InterfaceId Add(const InterfaceSpec& kind, std::unique_ptr<BootLoader> loader,
                    const Faults& faults);
    Interface& Find(InterfaceId id);
    const Interface& Find(InterfaceId id) const;
    // The interface behind a live handle, or nullptr when the handle is closed or went dead.
    Interface* LiveInterface(const Handle& handle);
    // Whether a live handle of another program than `program` is open on the interface.
    bool HeldByAnother(InterfaceId id, const Interface& iface, ProgramId program) const;
    // The device goes away, as pulled out: its handles are dead, an answer still to come never
    // comes, the waiters wake, and, once the lock is let go, the port's watches are hinted.
    void Pull(Interface& iface, std::unique_lock<std::mutex>& lock);
    void Deliver(InterfaceId id, Interface& iface, const BootLoader::Report& answer, bool late);
    // Hands a late answer whose time has come to the handles open now.
    void ComeLate(InterfaceId id, Interface& iface);
    void Log(Direction direction, InterfaceId id, HandleId handle, bool ok,
             const hid::Report* bytes);
    Clock::duration Scaled(double milliseconds) const;

    // Raised with m_mutex released: a watch's callback may take locks of its own.
    hid::ChangeHints m_hints;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<InterfaceId, Interface> m_interfaces;
    std::map<std::string, InterfaceId> m_paths;
    std::map<HandleId, Handle> m_handles;
    std::deque<Transfer> m_traffic;
    InterfaceId m_nextId = 1;
    HandleId m_nextHandle = 1;
    ProgramId m_nextProgram = 1;
    unsigned m_listings = 0;
    double m_timeScale = 1.0;
};

} // namespace sim
