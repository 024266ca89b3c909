// The simulated HID bus: the interfaces that the HID calls of hid/HidApi.h see when a program
// links tarvex_sim instead of the real HID layer. Interfaces carry their own vendor and product
// ids and may refuse to open or to give their attributes; a device interface carries a boot
// loader model that answers its reports. Interfaces can be plugged and unplugged at any moment
// from any thread. Every report written and read is logged with its 65 bytes.
//
// Behaviour of the calls, as the platform's own:
//  - a device-information set lists the interfaces present when it was built, in plug order,
//    and keeps listing them after they are unplugged; opening a gone one fails;
//  - each open handle receives its own copy of every answer (up to 64 waiting, oldest dropped);
//  - a write or read on a handle whose interface went away fails, also after a replug;
//  - a read waits at most its time-out, scaled by AfxGetTimeScale() like the program's waits.
#pragma once

#include "sim/BootLoader.h"
#include "sim/Faults.h"

#include "hid/HidApi.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

using InterfaceId = int;

struct InterfaceSpec {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // CreateFileA succeeds; false as for an interface held elsewhere without sharing.
    bool opens = true;
    // HidD_GetAttributes succeeds on an open handle.
    bool attributesReadable = true;
    // The first detail query reports the record's size; false: it reports none (0).
    bool reportsDetailSize = true;
    // The second detail query fails.
    bool detailFails = false;
};

// The device: vendor 0x0483, product 0xDF66.
InterfaceSpec DeviceSpec();

enum class Direction { Write, Read };

struct Transfer {
    Direction direction;
    InterfaceId iface;
    HANDLE handle;
    // FALSE for a write the device did not take or a read that failed or timed out.
    BOOL ok;
    // The 65 bytes written, or read (report id in byte 0); zero for a failed read.
    std::array<BYTE, 65> bytes;
};

class SimBus {
public:
    // The one bus that the HID calls act on.
    static SimBus& Instance();

    // Removes every interface and handle and clears the log and the counters.
    void Reset();

    InterfaceId Plug(const InterfaceSpec& kind);
    // An interface with a boot loader behind it; kind gives its ids and open behaviour.
    InterfaceId PlugDevice(const Faults& faults = Faults{},
                           const InterfaceSpec& kind = DeviceSpec());
    // Handles to it go dead; its boot loader and flash stay for inspection and a replug.
    void Unplug(InterfaceId id);
    // Back in its place in the listing, with its flash; fault counts start afresh.
    void Replug(InterfaceId id);
    bool IsPlugged(InterfaceId id) const;

    // New faults for a device interface; its fault counts start afresh.
    void SetFaults(InterfaceId id, const Faults& faults);
    Faults GetFaults(InterfaceId id) const;
    // Makes SetupDiGetClassDevsA fail while set.
    void SetEnumerationFails(bool fails);

    // The boot loader's flash and its honest checksum (see BootLoader).
    std::vector<std::uint8_t> ReadFlash(InterfaceId id, std::uint32_t address,
                                        std::size_t size) const;
    std::uint32_t Checksum(InterfaceId id, std::uint32_t address, unsigned count) const;
    std::string PathOf(InterfaceId id) const;

    std::vector<Transfer> Traffic() const;
    void ClearTraffic();

    // Device-information sets built so far, and those not yet destroyed.
    unsigned Enumerations() const;
    unsigned LiveInfoSets() const;
    // Open attempts (CreateFileA on its path), successful opens, and closes of one interface.
    unsigned OpenAttempts(InterfaceId id) const;
    unsigned Opens(InterfaceId id) const;
    unsigned Closes(InterfaceId id) const;
    // Detail queries that were given a record to fill, for one interface.
    unsigned DetailFills(InterfaceId id) const;
    // Handles not yet closed, over all interfaces.
    unsigned OpenHandles() const;

    // The HID calls' side; see hid/HidApi.h.
    HDEVINFO BuildInfoSet();
    BOOL DestroyInfoSet(HDEVINFO set);
    BOOL EnumInterface(HDEVINFO set, DWORD index, InterfaceId* id);
    // The path of a listed interface; reportsSize false when it gives no record size.
    // filling: the query that fills a record (counted), not the size query.
    BOOL DetailOf(HDEVINFO set, InterfaceId id, bool filling, std::string* path, bool* reportsSize,
                  bool* fails);
    HANDLE Open(const char* path);
    BOOL Close(HANDLE handle);
    BOOL Attributes(HANDLE handle, WORD* vendorId, WORD* productId);
    BOOL Write(HANDLE handle, const BYTE* report, DWORD length, DWORD* written);
    BOOL Read(HANDLE handle, BYTE* report, DWORD length, DWORD* read, DWORD timeoutMs);

private:
    using Clock = std::chrono::steady_clock;

    struct Interface {
        InterfaceSpec kind;
        std::string path;
        bool plugged = true;
        unsigned generation = 0;
        std::unique_ptr<BootLoader> loader;
        Faults faults;
        FaultCounter counter;
        unsigned openAttempts = 0;
        unsigned opens = 0;
        unsigned closes = 0;
        unsigned detailFills = 0;
    };
    struct Answer {
        Clock::time_point readyAt;
        BootLoader::Report data;
    };
    struct Handle {
        InterfaceId id;
        unsigned generation;
        std::deque<Answer> inbox;
    };

    SimBus() = default;
    InterfaceId Add(const InterfaceSpec& kind, std::unique_ptr<BootLoader> loader);
    Interface& Find(InterfaceId id);
    const Interface& Find(InterfaceId id) const;
    // The interface behind a live handle, or nullptr when the handle is closed or went dead.
    Interface* LiveInterface(const Handle& handle);
    void Deliver(InterfaceId id, const Interface& iface, const BootLoader::Report& answer);
    void Log(Direction direction, InterfaceId id, HANDLE handle, BOOL ok, const BYTE* bytes);
    static Clock::duration Scaled(double milliseconds);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<InterfaceId, Interface> m_interfaces;
    std::map<std::string, InterfaceId> m_paths;
    std::map<HANDLE, Handle> m_handles;
    std::map<HDEVINFO, std::vector<InterfaceId>> m_infoSets;
    std::deque<Transfer> m_traffic;
    InterfaceId m_nextId = 1;
    std::uintptr_t m_nextHandle = 1;
    bool m_enumerationFails = false;
    unsigned m_enumerations = 0;
};

} // namespace sim
