// SPDX-License-Identifier: MIT
#include "monitor/Monitor.h"

#include "device/Identify.h"

#include <optional>
#include <system_error>
#include <utility>

namespace tarvex {
namespace {

// What the window is told of a device that is there but would not open: the lack of rights or
// another program's hold; any other refusal reads as no device.
std::optional<MonitorEvent::Kind> RefusalOf(const hid::Result& why) {
    switch (why.kind) {
    case hid::Result::NoAccess:
        return MonitorEvent::Kind::NoAccess;
    case hid::Result::Busy:
        return MonitorEvent::Kind::Busy;
    default:
        return std::nullopt;
    }
}

} // namespace

Monitor::Monitor(SharedLink& link, Clock& clock, EventSink sink)
    : m_link(link), m_clock(clock), m_sink(std::move(sink)) {}

Monitor::~Monitor() {
    Stop();
}

bool Monitor::Start() {
    if (m_thread.joinable()) return true;
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopping = false;
        m_changeHinted = false;
    }
    m_changeWatch = m_link.Port().WatchChanges([this] { OnChange(); });
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_changeWatch.reset();
        return false;
    }
    return true;
}

void Monitor::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    // Waits out a hint being handed over: none reaches the monitor after this.
    m_changeWatch.reset();
}

void Monitor::OnChange() {
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_changeHinted = true;
    }
    m_wake.notify_all();
}

void Monitor::TakeChangeHint() {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_changeHinted = false;
}

Monitor::Pause Monitor::PauseForUpdate() {
    ++m_pauses;
    // The monitor tests the pause under the link's lock, so once this returns no exchange of
    // its own is under way and none can begin until the pause is released. The epoch moves on
    // only once the link is held: an event from the exchange that was under way is stamped
    // with the old one, and dropped.
    auto held = m_link.Lock();
    return Pause(this, ++m_epoch);
}

SharedLink::Access Monitor::Pause::Link() const {
    return m_monitor->m_link.Lock();
}

Monitor::Pause& Monitor::Pause::operator=(Pause&& other) noexcept {
    if (this != &other) {
        Release();
        m_monitor = other.m_monitor;
        m_epoch = other.m_epoch;
        other.m_monitor = nullptr;
    }
    return *this;
}

void Monitor::Pause::Release() {
    if (m_monitor) --m_monitor->m_pauses;
    m_monitor = nullptr;
}

Monitor::Wake Monitor::Wait(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // A hint while paused waits for the pass after the pause: the update owns the device.
    const bool woken = m_clock.WaitFor(
        m_wake, lock, duration, [this] { return m_stopping || (m_changeHinted && !Paused()); });
    if (!woken) return Wake::TimeUp;
    return m_stopping ? Wake::Stop : Wake::Change;
}

void Monitor::Run() {
    for (;;) {
        Pass();
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_stopping) return;
    }
}

void Monitor::Pass() {
    const Wake wake = Wait(m_held             ? MONITOR_KEEPALIVE_WAIT
                           : m_retryingAccess ? MONITOR_ACCESS_RETRY_WAIT
                                              : MONITOR_SEARCH_WAIT);
    if (wake == Wake::Stop || Paused()) return;

    std::optional<MonitorEvent> event;
    {
        auto link = m_link.Lock();
        if (Paused()) return;
        // A hint while a device is held may be its removal: the keep-alive tells. Without
        // one, the search answers every hint so far.
        TakeChangeHint();
        // The link is the one record of whether a device is held: this thread's own search
        // opened it, or an update's walk, made while the link was handed over, replaced it.
        event = link->IsOpen() ? KeepAlive(*link) : Search(*link, wake);
        m_held = link->IsOpen();
    }
    if (event) m_sink(*event);
}

std::optional<MonitorEvent> Monitor::Search(BootLoaderLink& link, Wake wake) {
    if (wake == Wake::Change) m_accessRetriesLeft = MONITOR_ACCESS_RETRIES;
    m_retryingAccess = false;
    const WalkResult walk = link.FindDevice();
    if (walk == WalkResult::Found) {
        m_refusalReported.reset();
        m_accessRetriesLeft = 0;
        const Identity identity = IdentifyDevice(link);
        return MonitorEvent{identity.recognised ? MonitorEvent::Kind::Recognised
                                                : MonitorEvent::Kind::Unknown,
                            identity.version, m_epoch.load()};
    }
    const std::optional<MonitorEvent::Kind> refusal =
        walk == WalkResult::NoAccess ? RefusalOf(link.LastOpenResult()) : std::nullopt;
    // A node that has just arrived may not have its rights yet: try it again shortly.
    if (refusal == MonitorEvent::Kind::NoAccess &&
        m_refusalReported != MonitorEvent::Kind::NoAccess && m_accessRetriesLeft > 0) {
        --m_accessRetriesLeft;
        m_retryingAccess = true;
        return std::nullopt;
    }
    m_accessRetriesLeft = 0;
    if (refusal == m_refusalReported) return std::nullopt;
    m_refusalReported = refusal;
    return MonitorEvent{refusal.value_or(MonitorEvent::Kind::Lost), 0, m_epoch.load()};
}

std::optional<MonitorEvent> Monitor::KeepAlive(BootLoaderLink& link) {
    // A device held is a device this user may open.
    m_refusalReported.reset();
    m_accessRetriesLeft = 0;
    if (link.SendCommand(CMD_KEEP_ALIVE) == hid::Result::Ok) return std::nullopt;
    // The device has gone: give up the handle before anything is reported.
    link.Close();
    return MonitorEvent{MonitorEvent::Kind::Lost, 0, m_epoch.load()};
}

} // namespace tarvex
