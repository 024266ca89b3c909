// SPDX-License-Identifier: MIT
#include "monitor/Monitor.h"

#include "device/Identify.h"

#include <optional>
#include <system_error>
#include <utility>

namespace tarvex {

Monitor::Monitor(SharedLink& link, Clock& clock, EventSink sink)
    : m_link(link), m_clock(clock), m_sink(std::move(sink)) {}

Monitor::~Monitor() {
    Stop();
}

bool Monitor::Start() {
    if (m_thread.joinable()) return true;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = false;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Monitor::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

Monitor::Pause Monitor::PauseForUpdate() {
    ++m_pauses;
    // The monitor tests the pause under the link's lock, so once this returns no exchange of
    // its own is under way and none can begin until the pause is released. The epoch moves on
    // only once the link is held: an event from the exchange that was under way is stamped
    // with the old one, and dropped.
    auto held = m_link.Lock();
    ++m_epoch;
    return Pause(this);
}

Monitor::Pause& Monitor::Pause::operator=(Pause&& other) noexcept {
    if (this != &other) {
        Release();
        m_monitor = other.m_monitor;
        other.m_monitor = nullptr;
    }
    return *this;
}

void Monitor::Pause::Release() {
    if (m_monitor) --m_monitor->m_pauses;
    m_monitor = nullptr;
}

bool Monitor::Wait(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return !m_clock.WaitFor(m_stopSignal, lock, duration, [this] { return m_stopping; });
}

void Monitor::Run() {
    for (;;) {
        if (m_held)
            KeepAlivePass();
        else
            DiscoveryPass();
        std::lock_guard<std::mutex> lock(m_stopMutex);
        if (m_stopping) return;
    }
}

void Monitor::DiscoveryPass() {
    if (!Wait(MONITOR_SEARCH_WAIT) || Paused()) return;

    std::optional<MonitorEvent> event;
    {
        auto link = m_link.Lock();
        if (Paused()) return;
        // An update's walk may have found the device meanwhile: hold it without a word.
        if (link->IsOpen()) {
            m_held = true;
            m_noAccessReported = false;
            return;
        }
        const WalkResult walk = link->FindDevice();
        if (walk != WalkResult::Found) {
            // Only a refusal for lack of rights gets the hint; a node held elsewhere does not.
            const bool noAccess = walk == WalkResult::NoAccess &&
                                  link->LastOpenResult() == hid::Result::NoAccess;
            if (noAccess == m_noAccessReported) return;
            m_noAccessReported = noAccess;
            event = MonitorEvent{noAccess ? MonitorEvent::Kind::NoAccess : MonitorEvent::Kind::Lost,
                                 0, m_epoch.load()};
        } else {
            m_held = true;
            m_noAccessReported = false;
            const Identity identity = IdentifyDevice(*link);
            event = MonitorEvent{identity.recognised ? MonitorEvent::Kind::Recognised
                                                     : MonitorEvent::Kind::Unknown,
                                 identity.version, m_epoch.load()};
        }
    }
    m_sink(*event);
}

void Monitor::KeepAlivePass() {
    if (!Wait(MONITOR_KEEPALIVE_WAIT) || Paused()) return;

    MonitorEvent lost{MonitorEvent::Kind::Lost, 0, 0};
    {
        auto link = m_link.Lock();
        if (Paused()) return;
        // An update's walk that found nothing has closed the handle: search again, quietly.
        if (!link->IsOpen()) {
            m_held = false;
            return;
        }
        if (link->SendCommand(CMD_KEEP_ALIVE)) return;
        // The device has gone: give up the handle before anything is reported.
        link->Close();
        m_held = false;
        lost.epoch = m_epoch.load();
    }
    m_sink(lost);
}

} // namespace tarvex
