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

class QSessionManager;

namespace uiqt {

class UiQueue;

class MainWindow : public TemplateDialog {
public:
    // The window over a HID port, its waits from `clock`, and the update's hold on sleep and
    // shutdown from `inhibitor`. All three outlive the window.
    MainWindow(hid::Port& port, tarvex::Clock& clock, tarvex::Inhibitor& inhibitor,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // UI thread: what the monitor or the update reported, as they post it.
    void Deliver(const tarvex::SessionEvent& event);

    // The view last drawn.
    const tarvex::WindowView& View() const { return m_session.View(); }
    bool IsMonitorRunning() const { return m_session.IsMonitorRunning(); }
    bool IsUpdating() const { return m_session.View().busy; }

    // The program is told to end (EndSignals): the window ends once no update is writing,
    // without waiting for the closing message.
    void EndProgram();
    // Connected to QGuiApplication::commitDataRequest: the desktop session may not end while
    // an update writes, where the session manager lets the program say so. A session that
    // ends anyway quits the application, whose close waits for the update.
    void RefuseSessionEndWhileWriting(QSessionManager& manager);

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
