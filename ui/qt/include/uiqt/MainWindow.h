// SPDX-License-Identifier: MIT
// The updater's main window: the device's name and version as the monitor finds them, the
// release's version, and "Update", which runs the update on a worker thread while the window
// keeps painting. The monitor starts with the window and stops as it ends.
//
// Threads: the monitor's events and the update's progress and outcome come to the UI thread
// as queued calls, in order; only the UI thread touches a widget. A close asked for while an
// update runs takes effect once the update has ended and its message has been dismissed.
#pragma once

#include "uiqt/TemplateDialog.h"

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"
#include "monitor/MonitorEvent.h"
#include "update/UpdateAction.h"

#include <memory>
#include <optional>
#include <thread>

namespace uiqt {

class ShiftKeyWatch;
class UiQueue;

class MainWindow : public TemplateDialog {
public:
    // The window over a HID port, its waits from `clock`. Both outlive the window.
    MainWindow(hid::Port& port, tarvex::Clock& clock, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows what a monitor event says, on the UI thread; an event the monitor no longer holds
    // current (an update has run since it was formed) is dropped.
    void ShowMonitorEvent(const tarvex::MonitorEvent& event);

    bool IsMonitorRunning() const { return m_monitor.IsRunning(); }
    bool IsUpdating() const { return m_updating; }

protected:
    void OnButton(int id) override;
    void End(int id) override;

private:
    void StartUpdate();
    void FinishUpdate(tarvex::UpdateRun& run);

    tarvex::Clock& m_clock;
    // Declared before the monitor and the worker, which post to it, so it outlives them.
    std::unique_ptr<UiQueue> m_ui;
    std::unique_ptr<ShiftKeyWatch> m_shift;
    tarvex::SharedLink m_link;
    tarvex::Monitor m_monitor;
    std::thread m_worker;
    bool m_updating = false;
    // How the window is to end once the update has ended.
    std::optional<int> m_pendingEnd;
};

} // namespace uiqt
