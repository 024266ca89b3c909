// SPDX-License-Identifier: MIT
// The simulated bus as the port sees it: listing, opening, and report transfers.
#include "sim/SimBus.h"

#include <algorithm>
#include <span>
#include <thread>

namespace sim {
namespace {

// Each handle keeps at most this many unread answers, as an input report ring does.
constexpr std::size_t kInboxLimit = 64;

// What the device sees of a report written to it: the data bytes; the id stays with the host.
BootLoader::ReportData DataOf(const hid::Report& report) {
    // Report byte 1 becomes data byte 0. The fixed-size subspan needs a report of at least
    // kReportSize + 1 bytes.
    return std::span(report).subspan<1, BootLoader::kReportSize>();
}

} // namespace

std::vector<hid::InterfaceInfo> SimBus::List(std::uint16_t vendorId, std::uint16_t productId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_listings;
    std::vector<hid::InterfaceInfo> listed;
    for (const auto& [id, iface] : m_interfaces) {
        if (iface.plugged && iface.kind.vendorId == vendorId && iface.kind.productId == productId)
            listed.push_back({iface.path, iface.kind.vendorId, iface.kind.productId});
    }
    return listed;
}

ProgramId SimBus::NewProgram() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nextProgram++;
}

// Handles from an earlier generation do not count, so a handle left open across a replug does not
// block a new open. One program may hold several handles at once.
bool SimBus::HeldByAnother(InterfaceId id, const Interface& iface, ProgramId program) const {
    return std::any_of(m_handles.begin(), m_handles.end(), [&](const auto& entry) {
        const Handle& h = entry.second;
        return h.id == id && h.generation == iface.generation && h.program != program;
    });
}

// Writes the handle only on success. The order of the checks decides the result: an unplugged
// interface is Gone even if another open result was configured, and a configured failure comes
// before Busy.
hid::Result SimBus::Open(const std::string& path, ProgramId program, HandleId* handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_paths.find(path);
    if (found == m_paths.end()) return hid::Result::Gone;
    const InterfaceId id = found->second;
    Interface& iface = Find(id);
    ++iface.openAttempts;
    if (!iface.plugged) return hid::Result::Gone;
    ComeLate(id, iface); // an answer that came before this open is not this handle's
    if (iface.kind.openResult != hid::Result::Ok) return iface.kind.openResult;
    if (HeldByAnother(id, iface, program)) return hid::Result::Busy;
    ++iface.opens;
    *handle = m_nextHandle++;
    m_handles.emplace(*handle, Handle{id, iface.generation, program, {}});
    return hid::Result::Ok;
}

// An unknown handle is ignored, so closing after Reset or closing twice is harmless. The
// notification lets a read blocked on this handle return Gone.
void SimBus::Close(HandleId handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return;
    auto iface = m_interfaces.find(it->second.id);
    if (iface != m_interfaces.end()) ++iface->second.closes;
    m_handles.erase(it);
    m_changed.notify_all();
}

// Being plugged is not enough: a handle opened at generation 3 is dead after an unplug and replug,
// because the interface is then at generation 4.
SimBus::Interface* SimBus::LiveInterface(const Handle& handle) {
    auto it = m_interfaces.find(handle.id);
    if (it == m_interfaces.end() || !it->second.plugged ||
        it->second.generation != handle.generation)
        return nullptr;
    return &it->second;
}

hid::Result SimBus::Write(HandleId handle, const hid::Report& report) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return hid::Result::Gone;
    const InterfaceId id = it->second.id;
    Interface* iface = LiveInterface(it->second);
    if (iface && iface->faults.reportDelayUs != 0) {
        // The report's time on the wire, spent without holding the bus.
        const auto delay = Scaled(iface->faults.reportDelayUs / 1000.0);
        lock.unlock();
        std::this_thread::sleep_for(delay);
        lock.lock();
        // The handle may have been closed or the bus reset during the sleep, so the iterator and
        // interface pointer from before it cannot be reused.
        it = m_handles.find(handle);
        iface = it == m_handles.end() ? nullptr : LiveInterface(it->second);
    }
    if (!iface) {
        Log(Direction::Write, id, handle, false, &report);
        return hid::Result::Gone;
    }
    // Both questions are put to the model before Receive, while it is still in the state the
    // report finds it in.
    const bool last = iface->loader && iface->loader->GoesAwayAfter(DataOf(report));
    const bool refused = iface->loader && iface->loader->Refuses(DataOf(report));
    const FaultCounter::WriteOutcome outcome = iface->counter.OnWrite(iface->faults, refused, last);
    if (outcome == FaultCounter::WriteOutcome::Refuse) {
        Log(Direction::Write, id, handle, false, &report);
        return hid::Result::Failed;
    }
    Log(Direction::Write, id, handle, true, &report);
    ComeLate(id, *iface); // a late answer whose time has come is ahead of this one's
    if (iface->loader) {
        auto answer = iface->loader->Receive(DataOf(report));
        // With neverAnswer the model has still carried out the command; only its answer is
        // dropped. That answer is not counted by AnswerIsLate either.
        if (answer && !iface->faults.neverAnswer)
            Deliver(id, *iface, *answer, iface->counter.AnswerIsLate(iface->faults));
    }
    // Pull comes last because it releases the lock. An answer just queued for this report can no
    // longer be read, since the handles are now outdated.
    if (outcome == FaultCounter::WriteOutcome::DeliverThenUnplug)
        Pull(*iface, lock);
    else
        m_changed.notify_all();
    return hid::Result::Ok;
}

void SimBus::Deliver(InterfaceId id, Interface& iface, const BootLoader::Report& answer,
                     bool late) {
    // Parks the answer without a time; the next read to run out of time sets it. Only one is kept,
    // so a second late answer replaces the first.
    if (late) {
        iface.late = LateAnswer{answer, false, {}};
        return;
    }
    const Clock::time_point readyAt = Clock::now() + Scaled(iface.faults.answerDelayUs / 1000.0);
    // Every current handle on the interface gets its own copy, whichever handle wrote the command.
    // A full inbox loses its oldest answer: the 65th unread one pushes out the first.
    for (auto& [handle, state] : m_handles) {
        if (state.id != id || state.generation != iface.generation) continue;
        if (state.inbox.size() == kInboxLimit) state.inbox.pop_front();
        state.inbox.push_back(Answer{readyAt, answer});
    }
}

// Does nothing until the parked answer has been timed and is due. It then passes through Deliver
// as an ordinary answer, so answerDelayUs is added on top.
void SimBus::ComeLate(InterfaceId id, Interface& iface) {
    if (!iface.late || !iface.late->timed || Clock::now() < iface.late->comesAt) return;
    const BootLoader::Report data = iface.late->data;
    iface.late.reset();
    Deliver(id, iface, data, false);
}

hid::Result SimBus::Read(HandleId handle, hid::Report& report, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return hid::Result::Gone;
    const InterfaceId id = it->second.id;
    Interface* iface = LiveInterface(it->second);
    // A dead handle is tested first, so its read is not counted. An injected failure returns at
    // once and leaves queued answers for the next read.
    if (!iface || iface->counter.OnRead(iface->faults)) {
        Log(Direction::Read, id, handle, false, nullptr);
        return iface ? hid::Result::Failed : hid::Result::Gone;
    }
    const Clock::time_point deadline = Clock::now() + Scaled(static_cast<double>(bound.count()));
    for (;;) {
        // Looked up anew on each pass, because waiting releases the lock and the handle or
        // interface may have gone meanwhile.
        it = m_handles.find(handle);
        Interface* live = it == m_handles.end() ? nullptr : LiveInterface(it->second);
        if (!live) {
            Log(Direction::Read, id, handle, false, nullptr);
            return hid::Result::Gone;
        }
        ComeLate(id, *live);
        const Clock::time_point now = Clock::now();
        std::deque<Answer>& inbox = it->second.inbox;
        // Tested before the deadline, so a read with a bound of 0 still takes an answer that is
        // ready.
        if (!inbox.empty() && inbox.front().readyAt <= now) {
            // hidraw hands over an unnumbered report without its id; byte 0 is the id 0.
            report[0] = 0x00;
            std::copy(inbox.front().data.begin(), inbox.front().data.end(), report.begin() + 1);
            inbox.pop_front();
            Log(Direction::Read, id, handle, true, &report);
            if (live->counter.UnplugsAfterRead(live->faults)) Pull(*live, lock);
            return hid::Result::Ok;
        }
        if (now >= deadline) {
            // A late answer comes some time after the read that waited for it gave up.
            if (live->late && !live->late->timed) {
                live->late->timed = true;
                // With lateAnswerAfterMs 50 and a scale of 1, the answer falls due 50 ms after
                // this timeout and can reach a later read.
                live->late->comesAt = now + Scaled(live->faults.lateAnswerAfterMs);
            }
            break;
        }
        Clock::time_point wake =
            inbox.empty() ? deadline : std::min(deadline, inbox.front().readyAt);
        // Without this, a read already waiting would sleep past the moment the late answer falls
        // due.
        if (live->late && live->late->timed) wake = std::min(wake, live->late->comesAt);
        m_changed.wait_until(lock, wake);
    }
    Log(Direction::Read, id, handle, false, nullptr);
    return hid::Result::TimedOut;
}

} // namespace sim
