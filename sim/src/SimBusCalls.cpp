// The simulated bus as the HID calls see it: listing, opening, and report transfers.
#include "sim/SimBus.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace sim {
namespace {

constexpr DWORD kReportLength = 65;
// Each handle keeps at most this many unread answers, as an input report ring does.
constexpr std::size_t kInboxLimit = 64;

} // namespace

HDEVINFO SimBus::BuildInfoSet() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_enumerationFails) return INVALID_HANDLE_VALUE;
    ++m_enumerations;
    std::vector<InterfaceId> members;
    for (const auto& [id, iface] : m_interfaces)
        if (iface.plugged) members.push_back(id);
    auto set = reinterpret_cast<HDEVINFO>(m_nextHandle++ << 4);
    m_infoSets.emplace(set, std::move(members));
    return set;
}

BOOL SimBus::DestroyInfoSet(HDEVINFO set) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_infoSets.erase(set) == 1 ? TRUE : FALSE;
}

BOOL SimBus::EnumInterface(HDEVINFO set, DWORD index, InterfaceId* id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_infoSets.find(set);
    if (it == m_infoSets.end() || index >= it->second.size()) return FALSE;
    *id = it->second[index];
    return TRUE;
}

BOOL SimBus::DetailOf(HDEVINFO set, InterfaceId id, bool filling, std::string* path,
                      bool* reportsSize, bool* fails) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_infoSets.find(set);
    // Members are listed in ascending id order.
    if (it == m_infoSets.end() || !std::binary_search(it->second.begin(), it->second.end(), id))
        return FALSE;
    Interface& iface = Find(id);
    if (filling) ++iface.detailFills;
    *path = iface.path;
    *reportsSize = iface.kind.reportsDetailSize;
    *fails = iface.kind.detailFails;
    return TRUE;
}

HANDLE SimBus::Open(const char* path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_paths.find(path);
    if (found == m_paths.end()) return INVALID_HANDLE_VALUE;
    const InterfaceId id = found->second;
    Interface& iface = Find(id);
    ++iface.openAttempts;
    if (!iface.plugged || !iface.kind.opens) return INVALID_HANDLE_VALUE;
    ++iface.opens;
    auto handle = reinterpret_cast<HANDLE>(m_nextHandle++ << 4);
    m_handles.emplace(handle, Handle{id, iface.generation, {}});
    return handle;
}

BOOL SimBus::Close(HANDLE handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return FALSE;
    auto iface = m_interfaces.find(it->second.id);
    if (iface != m_interfaces.end()) ++iface->second.closes;
    m_handles.erase(it);
    m_changed.notify_all();
    return TRUE;
}

BOOL SimBus::Attributes(HANDLE handle, WORD* vendorId, WORD* productId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return FALSE;
    const Interface* iface = LiveInterface(it->second);
    if (!iface || !iface->kind.attributesReadable) return FALSE;
    *vendorId = iface->kind.vendorId;
    *productId = iface->kind.productId;
    return TRUE;
}

SimBus::Interface* SimBus::LiveInterface(const Handle& handle) {
    auto it = m_interfaces.find(handle.id);
    if (it == m_interfaces.end() || !it->second.plugged ||
        it->second.generation != handle.generation)
        return nullptr;
    return &it->second;
}

BOOL SimBus::Write(HANDLE handle, const BYTE* report, DWORD length, DWORD* written) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return FALSE;
    const InterfaceId id = it->second.id;
    Interface* iface = LiveInterface(it->second);
    if (iface && iface->faults.reportDelayUs != 0) {
        // The report's time on the wire, spent without holding the bus.
        const auto delay = Scaled(iface->faults.reportDelayUs / 1000.0);
        lock.unlock();
        std::this_thread::sleep_for(delay);
        lock.lock();
        it = m_handles.find(handle);
        iface = it == m_handles.end() ? nullptr : LiveInterface(it->second);
    }
    if (!iface || length != kReportLength) {
        Log(Direction::Write, id, handle, FALSE, length == kReportLength ? report : nullptr);
        return FALSE;
    }
    const FaultCounter::WriteOutcome outcome = iface->counter.OnWrite(iface->faults);
    if (outcome == FaultCounter::WriteOutcome::Refuse) {
        Log(Direction::Write, id, handle, FALSE, report);
        return FALSE;
    }
    Log(Direction::Write, id, handle, TRUE, report);
    if (iface->loader) {
        // The device sees the 64 data bytes; the report id stays with the host.
        auto answer = iface->loader->Receive(report + 1);
        if (answer && !iface->faults.neverAnswer) Deliver(id, *iface, *answer);
    }
    if (outcome == FaultCounter::WriteOutcome::DeliverThenUnplug) {
        iface->plugged = false;
        ++iface->generation;
    }
    if (written) *written = kReportLength;
    m_changed.notify_all();
    return TRUE;
}

void SimBus::Deliver(InterfaceId id, const Interface& iface, const BootLoader::Report& answer) {
    const Clock::time_point readyAt = Clock::now() + Scaled(iface.faults.answerDelayUs / 1000.0);
    for (auto& [handle, state] : m_handles) {
        if (state.id != id || state.generation != iface.generation) continue;
        if (state.inbox.size() == kInboxLimit) state.inbox.pop_front();
        state.inbox.push_back(Answer{readyAt, answer});
    }
}

BOOL SimBus::Read(HANDLE handle, BYTE* report, DWORD length, DWORD* read, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return FALSE;
    const InterfaceId id = it->second.id;
    Interface* iface = LiveInterface(it->second);
    if (!iface || length < kReportLength || iface->counter.OnRead(iface->faults)) {
        Log(Direction::Read, id, handle, FALSE, nullptr);
        return FALSE;
    }
    const Clock::time_point deadline = Clock::now() + Scaled(timeoutMs);
    for (;;) {
        it = m_handles.find(handle);
        if (it == m_handles.end() || !LiveInterface(it->second)) break;
        const Clock::time_point now = Clock::now();
        std::deque<Answer>& inbox = it->second.inbox;
        if (!inbox.empty() && inbox.front().readyAt <= now) {
            // hidraw hands over an unnumbered report without its id; byte 0 is the id 0.
            report[0] = 0x00;
            std::memcpy(report + 1, inbox.front().data.data(), inbox.front().data.size());
            inbox.pop_front();
            if (read) *read = kReportLength;
            Log(Direction::Read, id, handle, TRUE, report);
            Interface& answered = Find(id);
            if (answered.counter.UnplugsAfterRead(answered.faults)) {
                answered.plugged = false;
                ++answered.generation;
                m_changed.notify_all();
            }
            return TRUE;
        }
        if (now >= deadline) break;
        const Clock::time_point wake =
            inbox.empty() ? deadline : std::min(deadline, inbox.front().readyAt);
        m_changed.wait_until(lock, wake);
    }
    Log(Direction::Read, id, handle, FALSE, nullptr);
    return FALSE;
}

} // namespace sim
