// SPDX-License-Identifier: MIT
#include "qttest/Pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace qttest {

bool PumpUntil(const std::function<bool()>& pred, int guardMs) {
    const QDeadlineTimer guard(guardMs);
    while (!pred()) {
        // One last look, in case the condition came true as the guard ran out.
        if (guard.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone does not carry out deleteLater requests made outside a running event
        // loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace qttest
