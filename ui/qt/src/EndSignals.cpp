// SPDX-License-Identifier: MIT
#include "uiqt/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace uiqt {
namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// The handler's one piece of state; a lock-free atomic is safe to read in a handler.
std::atomic<int> g_writeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void WriteSignalNumber(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pair already holds a signal that is yet to be read: losing this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd.load(), &byte, 1);
    errno = savedErrno;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : END_SIGNALS)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    g_writeFd = m_writeFd;
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::ReadSignals);
    SetHandler(&WriteSignalNumber);
}

EndSignals::~EndSignals() {
    if (!IsInstalled()) return;
    SetHandler(SIG_DFL);
    g_writeFd = -1;
    ::close(m_writeFd);
    ::close(m_readFd);
}

void EndSignals::ReadSignals() {
    unsigned char byte = 0;
    while (::read(m_readFd, &byte, 1) == 1)
        emit received(byte);
}

} // namespace uiqt
