// SPDX-License-Identifier: MIT
#include "UiQueue.h"

namespace uiqt {

void UiQueue::Post(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    Wake();
}

void UiQueue::Wake() {
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void UiQueue::Drain() {
    for (;;) {
        std::function<void()> call;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_calls.empty()) return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
            more = !m_calls.empty();
        }
        // Should this call run a loop of its own, a fresh wake has that loop run the rest: Qt's
        // loop does not go back to the events already posted when the call began.
        if (more) Wake();
        call();
    }
}

} // namespace uiqt
