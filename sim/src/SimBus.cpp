// SPDX-License-Identifier: MIT
// The simulated bus: plugging, faults and what tests inspect.
#include "sim/SimBus.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

// Keeps the traffic log of a long demo run within bounds.
constexpr std::size_t kTrafficLimit = 100000;

} // namespace

InterfaceSpec DeviceSpec() {
    InterfaceSpec kind;
    kind.vendorId = 0x0483;
    kind.productId = 0xDF66;
    return kind;
}

// The id and handle counters keep running, so an id or handle from before the reset is not issued
// again: the old id makes Find throw, and the old handle reads and writes as Gone.
void SimBus::Reset() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interfaces.clear();
        m_paths.clear();
        m_handles.clear();
        m_traffic.clear();
        m_listings = 0;
        // Wakes reads blocked in Read, which then find their handle missing and return Gone.
        m_changed.notify_all();
    }
    // Raised after m_mutex is released, because the mutex is not recursive and a callback that
    // used the bus would otherwise block on it.
    m_hints.Raise();
}

InterfaceId SimBus::Plug(const InterfaceSpec& kind) {
    return Add(kind, nullptr, Faults{});
}

InterfaceId SimBus::PlugDevice(const Faults& faults, const InterfaceSpec& kind) {
    auto loader = std::make_unique<BootLoader>();
    // The faults go to the model as well as to the interface, because the bus applies the transfer
    // counts and delays itself while the model gets its own settings through Apply.
    loader->Apply(faults);
    return Add(kind, std::move(loader), faults);
}

InterfaceId SimBus::Add(const InterfaceSpec& kind, std::unique_ptr<BootLoader> loader,
                        const Faults& faults) {
    InterfaceId id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        Interface& iface = m_interfaces[id];
        iface.kind = kind;
        // Id 7 gives "sim:hid/7". The path survives Unplug and Replug, so a caller can reopen a
        // returning device by the path it already knows.
        iface.path = "sim:hid/" + std::to_string(id);
        m_paths.emplace(iface.path, id);
        iface.loader = std::move(loader);
        iface.faults = faults;
    }
    m_hints.Raise();
    return id;
}

void SimBus::Unplug(InterfaceId id) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Pull(Find(id), lock);
}

// Expects the lock held and returns with it released, so a caller must not touch iface or other
// guarded state afterwards.
void SimBus::Pull(Interface& iface, std::unique_lock<std::mutex>& lock) {
    iface.plugged = false;
    // Outdates the handles opened so far. They stay dead after a Replug, and the interface has to
    // be opened again.
    ++iface.generation;
    iface.late.reset(); // no handle of it is left to take it
    m_changed.notify_all();
    lock.unlock();
    m_hints.Raise();
}

// Does nothing, and raises no hint, when the interface is already plugged. The faults stay set but
// their counts restart, so failWriteAt 3 means the third write after this replug.
void SimBus::Replug(InterfaceId id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Interface& iface = Find(id);
        if (iface.plugged) return;
        iface.plugged = true;
        iface.counter.Reset();
        if (iface.loader) iface.loader->PowerUp();
    }
    m_hints.Raise();
}

bool SimBus::IsPlugged(InterfaceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(id).plugged;
}

// Fault positions count from this call, not from when the interface was plugged in.
void SimBus::SetFaults(InterfaceId id, const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Interface& iface = Find(id);
    iface.faults = faults;
    iface.counter.Reset();
    if (iface.loader) iface.loader->Apply(faults);
}

Faults SimBus::GetFaults(InterfaceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(id).faults;
}

// Affects later opens only; handles already open keep working.
void SimBus::SetOpenResult(InterfaceId id, hid::Result result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Find(id).kind.openResult = result;
}

void SimBus::SetTimeScale(double scale) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeScale = scale;
}

std::vector<InterfaceId> SimBus::Interfaces() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<InterfaceId> ids;
    for (const auto& entry : m_interfaces)
        ids.push_back(entry.first);
    return ids;
}

std::vector<std::uint8_t> SimBus::ReadFlash(InterfaceId id, std::uint32_t address,
                                            std::size_t size) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Interface& iface = Find(id);
    if (!iface.loader) throw std::invalid_argument("interface has no boot loader");
    return iface.loader->ReadFlash(address, size);
}

std::uint32_t SimBus::Checksum(InterfaceId id, std::uint32_t address, unsigned count) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Interface& iface = Find(id);
    if (!iface.loader) throw std::invalid_argument("interface has no boot loader");
    return iface.loader->Checksum(address, count);
}

std::unique_ptr<hid::ChangeWatch> SimBus::WatchChanges(std::function<void()> changed) {
    return m_hints.Watch(std::move(changed));
}

std::string SimBus::PathOf(InterfaceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(id).path;
}

std::vector<Transfer> SimBus::Traffic() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_traffic.begin(), m_traffic.end()};
}

void SimBus::ClearTraffic() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_traffic.clear();
}

unsigned SimBus::Listings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listings;
}

// Includes attempts that ended in Gone, Busy or a configured open result, whereas Opens counts
// successes only. An attempt on an unknown path belongs to no interface and is not counted.
unsigned SimBus::OpenAttempts(InterfaceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(id).openAttempts;
}

unsigned SimBus::Opens(InterfaceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(id).opens;
}

unsigned SimBus::Closes(InterfaceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(id).closes;
}

// A handle to an unplugged interface still counts until it is closed, which lets a test spot a
// handle left open.
unsigned SimBus::OpenHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<unsigned>(m_handles.size());
}

// Call with m_mutex held, and use the reference only while the lock is kept, since Reset can
// remove the entry.
SimBus::Interface& SimBus::Find(InterfaceId id) {
    auto it = m_interfaces.find(id);
    if (it == m_interfaces.end()) throw std::out_of_range("no such simulated interface");
    return it->second;
}

const SimBus::Interface& SimBus::Find(InterfaceId id) const {
    auto it = m_interfaces.find(id);
    if (it == m_interfaces.end()) throw std::out_of_range("no such simulated interface");
    return it->second;
}

void SimBus::Log(Direction direction, InterfaceId id, HandleId handle, bool ok,
                 const hid::Report* bytes) {
    Transfer transfer{direction, id, handle, ok, {}};
    if (bytes) transfer.bytes = *bytes;
    // At the limit the oldest entry makes room for the new one, so the size of Traffic stops
    // growing at 100000 and positions in the log shift.
    if (m_traffic.size() == kTrafficLimit) m_traffic.pop_front();
    m_traffic.push_back(transfer);
}

// Reads m_timeScale, so m_mutex must be held. With a scale of 0.1, 2.5 ms becomes 0.25 ms; a scale
// of 0 removes the delay.
SimBus::Clock::duration SimBus::Scaled(double milliseconds) const {
    const std::chrono::duration<double, std::milli> scaled(milliseconds * m_timeScale);
    return std::chrono::duration_cast<Clock::duration>(scaled);
}

} // namespace sim
