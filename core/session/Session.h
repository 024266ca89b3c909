// SPDX-License-Identifier: MIT
// The main window's session, for both windows: it owns the link to the device, the monitor and
// the update's worker, turns what they report and what the user does into the window's view
// (NextView), and hands every new view to the front end to draw. A front end only posts the
// session's events to its UI thread, draws, and passes on the user's clicks, the dismissal of
// the closing message and the close.
//
// Threads: the monitor and the worker never touch the view. They hand SessionEvents, plain
// values, to the front end's `post`, which delivers them to Deliver() on the UI thread in the
// order they were posted. Every other call is made on the UI thread.
#pragma once

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"
#include "session/WindowInput.h"
#include "session/WindowView.h"
#include "update/Inhibitor.h"
#include "update/Payload.h"
#include "update/UpdateRun.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tarvex {

class Session {
public:
    struct FrontEnd {
        // Any thread: hands the event to the UI thread, where Deliver(event) is called, in the
        // order posted. It must not wait for the UI thread.
        std::function<void(const SessionEvent&)> post;
        // UI thread: shows the view.
        std::function<void(const WindowView&)> draw;
        // UI thread, optional: a line for the window's log, which the user does not see: why
        // a failed update's transfer failed, as the system said it (the message box names only
        // the step).
        std::function<void(const std::string&)> log;
    };
    // Starts a thread that runs `body`; throws std::system_error when none can be started.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
    static std::thread StartThread(std::function<void()> body) {
        return std::thread(std::move(body));
    }

    // `port`, `clock` and `inhibitor` outlive the session. The update asks `inhibitor` to hold
    // sleep and shutdown off while it writes.
    Session(hid::Port& port, Clock& clock, Inhibitor& inhibitor, const Release& release,
            FrontEnd frontEnd, ThreadStarter startThread = &Session::StartThread);
    ~Session() { Stop(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Draws the first view and starts the monitor; false when its thread could not be started
    // (the window then runs, and never sees a device).
    bool Start();

    void Deliver(const SessionEvent& event);
    // `shiftHeld`: a Shift key was down at the click; it lets through an update that the
    // version gate would refuse.
    void ClickUpdate(bool shiftHeld);
    void DismissMessage();
    // The window ends with `result` now, or once the update under way has ended.
    void RequestClose(int result);
    // The program is told to end (a signal, the session's end): as RequestClose, but without
    // waiting for the closing message to be dismissed.
    void RequestEnd(int result);
    // Stops the monitor and waits for an update under way to end: a block is never left half
    // written. Idempotent; the session's threads post nothing once it returns.
    void Stop();
    // The system's session ends now, whatever the window said: an update under way stops once
    // the block it is writing is verified, and this returns when it has. Then as Stop().
    void StopAfterCurrentBlock();
    // An update is writing: from the click to the end of its run, before its closing message.
    bool IsUpdateWriting() const { return m_view.busy && !m_view.message; }

    const WindowView& View() const { return m_view; }
    bool IsMonitorRunning() const { return m_monitor.IsRunning(); }

private:
    void Apply(const WindowInput& input);
    void UpdateOnWorker(bool shiftHeld); // the worker's body
    void CollectUpdate();

    hid::Port& m_port;
    Clock& m_clock;
    Inhibitor& m_inhibitor;
    Release m_release;
    FrontEnd m_frontEnd;
    ThreadStarter m_startThread;
    SharedLink m_link;
    Monitor m_monitor;
    WindowView m_view;
    std::thread m_worker;
    // What the worker's run came to; the worker writes it before it posts UpdateWorkerDone,
    // the UI thread reads it once it has joined the worker.
    UpdateRun m_workerResult;
    // Asked by the worker's update between blocks.
    std::atomic<bool> m_stopUpdate{false};
    // Keeps the monitor off the device from the update until its message is dismissed.
    Monitor::Pause m_pause;
};

} // namespace tarvex
