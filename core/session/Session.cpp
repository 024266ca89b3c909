// SPDX-License-Identifier: MIT
#include "session/Session.h"

#include "session/NextView.h"
#include "session/Overloaded.h"

#include <system_error>
#include <utility>

namespace tarvex {

Session::Session(hid::Port& port, Clock& clock, Inhibitor& inhibitor, const Release& release,
                 FrontEnd frontEnd, ThreadStarter startThread)
    : m_port(port), m_clock(clock), m_inhibitor(inhibitor), m_release(release),
      m_frontEnd(std::move(frontEnd)), m_startThread(std::move(startThread)), m_link(port),
      m_monitor(m_link, clock, [this](const MonitorEvent& event) { m_frontEnd.post(event); }),
      m_view(InitialView(port.NoAccessHint().field, port.BusyHint().field, release.version)) {}

void Session::Stop() {
    m_monitor.Stop();
    if (m_worker.joinable()) m_worker.join();
}

void Session::StopAfterCurrentBlock() {
    m_stopUpdate = true;
    Stop();
}

bool Session::Start() {
    m_frontEnd.draw(m_view);
    return m_monitor.Start();
}

void Session::Deliver(const SessionEvent& event) {
    std::visit(Overloaded{
                   [this](const UpdateWorkerDone&) { CollectUpdate(); },
                   [this](const MonitorEvent& monitorEvent) {
                       // The port's advice may depend on the node it was refused, which it
                       // knows once the monitor has been refused one.
                       if (monitorEvent.kind == MonitorEvent::Kind::NoAccess)
                           m_view.noAccessText = m_port.NoAccessHint().field;
                       Apply(monitorEvent);
                   },
                   [this](const auto& report) { Apply(report); },
               },
               event);
}

void Session::ClickUpdate(bool shiftHeld) {
    const bool wasBusy = m_view.busy;
    Apply(UpdateClicked{});
    if (wasBusy || !m_view.busy) return; // not taken
    if (m_worker.joinable()) m_worker.join();
    try {
        m_worker = m_startThread([this, shiftHeld] { UpdateOnWorker(shiftHeld); });
    } catch (const std::system_error&) {
        Apply(UpdateEnded{UpdateEnded::How::NotStarted, {}, m_monitor.Epoch()});
    }
}

void Session::DismissMessage() {
    Apply(MessageDismissed{});
}

void Session::RequestClose(int result) {
    Apply(CloseRequested{result});
}

void Session::RequestEnd(int result) {
    Apply(EndRequested{result});
}

void Session::Apply(const WindowInput& input) {
    if (m_view.endWith) return; // the window has ended: nothing more to show
    m_view = NextView(m_view, input);
    // Once nothing is left of the update to show, the monitor goes back to the device.
    if (!m_view.busy) m_pause.Release();
    m_frontEnd.draw(m_view);
    // The window has gone from the screen; the monitor may still be inside a slow exchange.
    if (m_view.endWith) m_monitor.Stop();
}

void Session::UpdateOnWorker(bool shiftHeld) {
    UpdateObserver observer;
    observer.progress = [this](unsigned position, unsigned range) {
        m_frontEnd.post(UpdateProgress{position, range});
    };
    observer.deviceVersion = [this](std::uint16_t version) {
        m_frontEnd.post(DeviceVersionRead{version});
    };
    observer.stopRequested = [this] { return m_stopUpdate.load(); };
    UpdateRequest request;
    request.release = m_release;
    request.allowEqualOrOlder = shiftHeld;
    request.inhibitor = &m_inhibitor;
    m_workerResult = RunUpdate(m_monitor, m_clock, request, observer);
    m_frontEnd.post(UpdateWorkerDone{});
}

void Session::CollectUpdate() {
    if (!m_worker.joinable()) return;
    m_worker.join(); // posting this was the worker's last act
    UpdateRun run = std::move(m_workerResult);
    m_pause = std::move(run.pause);
    UpdateEnded ended;
    ended.epoch = m_pause.Epoch();
    if (run.Ran()) {
        ended.how = UpdateEnded::How::Finished;
        ended.message = {run.outcome.caption, run.outcome.text};
        if (run.outcome.failure != hid::Result::Ok && m_frontEnd.log)
            m_frontEnd.log(FailureLine(run.outcome));
    } else {
        ended.how = UpdateEnded::How::NoDevice;
    }
    Apply(ended);
}

} // namespace tarvex
