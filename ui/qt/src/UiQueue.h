// SPDX-License-Identifier: MIT
// Calls handed to the UI thread from the monitor and the update worker, run there in the order
// they were posted. The calls travel through our own queue under a std::mutex, which
// ThreadSanitizer sees; Qt's queued invocation only wakes the UI thread to drain the queue, and
// it is built by Qt itself, so nothing crosses threads that ThreadSanitizer cannot follow.
// Posting never waits for the UI thread.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace uiqt {

class UiQueue : public QObject {
    Q_OBJECT

public:
    // Any thread. Calls still queued when the queue goes are dropped with it.
    void Post(std::function<void()> call);

private:
    // Runs the calls queued so far, one at a time: a call may run a nested event loop (a
    // message box), in which the calls behind it go on running in order.
    Q_INVOKABLE void Drain();
    void Wake();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

} // namespace uiqt
