// SPDX-License-Identifier: MIT
// SIGTERM, SIGHUP and SIGINT as a Qt signal on the UI thread. A signal handler may do next to
// nothing, so it only writes the signal's number into a socket pair; the UI thread's event loop
// reads it there and emits received(), where the window treats it as its own end (which waits
// for an update under way). One instance at a time in a process; the default handling comes
// back when it goes.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace uiqt {

class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether the handlers are in place: false when no socket pair could be made, and the
    // signals keep their default handling.
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void ReadSignals();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace uiqt
