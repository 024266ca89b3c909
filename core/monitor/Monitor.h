// SPDX-License-Identifier: MIT
// The device monitor: a thread that keeps the front end following the device. While no device
// is held it searches once a second; a device it finds is identified once and reported; while
// one is held it writes a keep-alive every 200 ms, and a keep-alive that cannot be written
// means the device has gone: the handle is closed before the loss is reported.
//
// Where the port tells of interfaces that arrived or went, the hint cuts the wait short: while
// no device is held the search comes at once, while one is held the keep-alive does, so a
// pulled device is let go at once. Hints that come before a search has begun are all answered
// by it. A refusal for lack of rights right after a hint is tried again for a short while
// before it is reported, as the system may still be setting the new node's rights. A port that
// gives no hints leaves the 1 s searches and 200 ms keep-alives as the only pace.
//
// The monitor sends nothing while an update holds it paused, and Stop() wakes it from its wait
// at once. An exchange already under way finishes first; every read in it is bounded.
#pragma once

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "monitor/MonitorEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvex {

// Wait before each discovery attempt while no device is held.
constexpr std::chrono::milliseconds MONITOR_SEARCH_WAIT{1000};
// Wait before each keep-alive while a device is held.
constexpr std::chrono::milliseconds MONITOR_KEEPALIVE_WAIT{200};
// After a hint, a device refused for lack of rights is searched again after this wait, this
// many times, before the refusal is reported.
constexpr std::chrono::milliseconds MONITOR_ACCESS_RETRY_WAIT{50};
constexpr unsigned MONITOR_ACCESS_RETRIES = 10;

class Monitor {
public:
    // Called on the monitor's thread, never with the link held. It must not wait for the
    // front end's thread: hand the event over and return.
    using EventSink = std::function<void(const MonitorEvent&)>;

    Monitor(SharedLink& link, Clock& clock, EventSink sink);
    ~Monitor(); // stops it
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Starts the thread; false when it cannot be started (the program then runs without it).
    bool Start();
    // Wakes the thread and waits for it to end. Idempotent.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // Holds the monitor off the device while it exists: no search, no identification, no
    // keep-alive. Taking one waits out any exchange of the monitor's under way, and hands the
    // link over: from then on its holder is the only one to use it, until it is released. The
    // monitor takes the link back as it finds it, a device held or none.
    class Pause {
    public:
        Pause() = default;
        Pause(Pause&& other) noexcept : m_monitor(other.m_monitor), m_epoch(other.m_epoch) {
            other.m_monitor = nullptr;
        }
        Pause& operator=(Pause&& other) noexcept;
        ~Pause() { Release(); }
        void Release();

        // The link, for the holder's exchanges; held on this thread until the access goes.
        SharedLink::Access Link() const;
        // The monitor's epoch as this pause began: its events from before carry an older one.
        std::uint32_t Epoch() const { return m_epoch; }

    private:
        friend class Monitor;
        Pause(Monitor* monitor, std::uint32_t epoch) : m_monitor(monitor), m_epoch(epoch) {}
        Monitor* m_monitor = nullptr;
        std::uint32_t m_epoch = 0;
    };
    Pause PauseForUpdate();

    // Moves on as each pause begins: an event formed before it carries an older one, and what
    // it says may no longer hold, since an update has run since.
    std::uint32_t Epoch() const { return m_epoch.load(); }

private:
    // What ended a wait.
    enum class Wake { Stop, TimeUp, Change };

    void Run();
    // One pass: a wait, then a search or a keep-alive, whichever the link calls for.
    void Pass();
    std::optional<MonitorEvent> Search(BootLoaderLink& link, Wake wake);
    std::optional<MonitorEvent> KeepAlive(BootLoaderLink& link);
    // Waits `duration`, cut short by a stop or, while not paused, by the port's change hint.
    Wake Wait(std::chrono::milliseconds duration);
    bool Paused() const { return m_pauses.load() != 0; }
    // Called by the port's watch.
    void OnChange();
    // Clears the hint: the search or keep-alive about to begin answers every hint so far.
    void TakeChangeHint();

    SharedLink& m_link;
    Clock& m_clock;
    EventSink m_sink;

    // What wakes the monitor from its wait: a stop, or the port's change hint.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_changeHinted = false; // under m_wakeMutex
    // While the thread runs; null when the port gives no hints.
    std::unique_ptr<hid::ChangeWatch> m_changeWatch;

    std::atomic<unsigned> m_pauses{0};
    std::atomic<std::uint32_t> m_epoch{0};
    // The monitor thread's own: the link held a device when it last looked, which sets the
    // next wait. The link itself says what the pass does: an update may have walked meanwhile.
    bool m_held = false;
    // The monitor thread's own: the refusal (NoAccess or Busy) last reported, so it is not
    // repeated every second, and a Lost clears it when that device goes.
    std::optional<MonitorEvent::Kind> m_refusalReported;
    // The monitor thread's own: refusals still to be tried again before one is reported, and
    // whether the next search comes after the short retry wait.
    unsigned m_accessRetriesLeft = 0;
    bool m_retryingAccess = false;
    std::thread m_thread;
};

} // namespace tarvex
