// SPDX-License-Identifier: MIT
// The updater's main window: a dialog laid out from its template that draws what the session
// (core/session) gives it and passes on what the user does. What it shows, and when, is the
// session's to decide; the window only turns the session's view into widgets.
//
// Threads: the monitor's and the update's events come to the UI thread through a queue of
// calls, in order; only the UI thread touches a widget.
#pragma once

#include "uiqt/TemplateDialog.h"

#include "clock/Clock.h"
#include "hid/HidPort.h"
#include "session/Session.h"

#include <memory>

namespace uiqt {

class UiQueue;

class MainWindow : public TemplateDialog {
public:
    // The window over a HID port, its waits from `clock`. Both outlive the window.
    MainWindow(hid::Port& port, tarvex::Clock& clock, QWidget* parent = nullptr);
    ~MainWindow() override;

    // UI thread: what the monitor or the update reported, as they post it.
    void Deliver(const tarvex::SessionEvent& event);

    // The view last drawn.
    const tarvex::WindowView& View() const { return m_session.View(); }
    bool IsMonitorRunning() const { return m_session.IsMonitorRunning(); }
    bool IsUpdating() const { return m_session.View().busy; }

protected:
    void OnButton(int id) override;
    void End(int id) override;

private:
    void Draw(const tarvex::WindowView& view);
    void ShowClosingMessage(const tarvex::ClosingMessage& message);

    // Declared before the session, whose monitor and worker post to it, so it outlives them.
    std::unique_ptr<UiQueue> m_ui;
    tarvex::Session m_session;
    bool m_waitCursorShown = false;
    bool m_messageShown = false;
};

} // namespace uiqt
