/*
 * Lets a test drive dialogs through Qt. Window handles are turned into widgets, which get key
 * presses or close requests, and events are then processed by hand until a condition holds.
 * Message boxes take another path: an installed handler records each in a list shared with the
 * recorder and answers at once.
 */
#include "testsupport/Harness.h"

#include "qtbackend/QtBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <mutex>

namespace testsupport {

bool PumpUntil(const std::function<bool()>& pred, int guardMs) {
    QElapsedTimer guard;
    guard.start();
    while (!pred()) {
        if (guard.elapsed() > guardMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not by itself deliver deleteLater() requests when no event loop is
        // running, so they are flushed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QWidget* WidgetOf(const CWnd& wnd) {
    return qtbackend::WidgetOf(wnd.m_hWnd);
}

QWidget* ControlOf(const CWnd& dialog, int id) {
    CWnd* control = dialog.GetDlgItem(id);
    return control ? qtbackend::WidgetOf(control->m_hWnd) : nullptr;
}

void PressKey(CDialog& dialog, EndBy key) {
    QWidget* window = WidgetOf(dialog);
    if (window == nullptr) return;
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key == EndBy::Enter ? Qt::Key_Return : Qt::Key_Escape);
}

void CloseWindow(CDialog& dialog) {
    if (QWidget* window = WidgetOf(dialog)) window->close();
}

struct MessageBoxRecorder::State {
    mutable std::mutex lock;
    std::vector<Box> boxes;
};

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_state(std::make_shared<State>()) {
    // The handler shares ownership of the state instead of capturing this, so the list outlives
    // the recorder if a call is still using it.
    std::shared_ptr<State> state = m_state;
    AfxTestSetMessageBoxHandler([state, answer](const char* text, const char* caption, UINT type) {
        std::lock_guard<std::mutex> lock(state->lock);
        state->boxes.push_back({caption, text, type});
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    AfxTestSetMessageBoxHandler(nullptr);
}

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::Boxes() const {
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->boxes;
}

} // namespace testsupport
