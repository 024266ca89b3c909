// SPDX-License-Identifier: MIT
#include "HidrawChanges.h"

#include "SystemError.h"

#include <libudev.h>

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace hid {
namespace {

// The socket a udev daemon listens on for control: there when one runs.
constexpr const char* UDEV_CONTROL = "/run/udev/control";

// libudev hands out the daemon's events as "udev" and the kernel's as "kernel". With no daemon
// running it would hand out none of the former.
const char* EventSource() {
    return access(UDEV_CONTROL, F_OK) == 0 ? "udev" : "kernel";
}

} // namespace

HidrawChanges::HidrawChanges(ChangeHints& hints) : m_hints(hints), m_started(Start()) {}

Result HidrawChanges::Start() {
    // errno says why a step failed; EIO where the library left it unset.
    auto failed = [](int error) { return FromErrno(error ? error : EIO); };
    errno = 0;
    m_udev = udev_new();
    if (!m_udev) return failed(errno);
    m_monitor = udev_monitor_new_from_netlink(m_udev, EventSource());
    if (!m_monitor) return failed(errno);
    if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0)
        return failed(errno);
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0) return failed(errno);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        return failed(error.code().value());
    }
    return Result::Ok;
}

HidrawChanges::~HidrawChanges() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        while (write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_stopFd >= 0) close(m_stopFd);
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

void HidrawChanges::Run() {
    pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        // Everything waiting is taken at once: a burst of events is one hint. Events that do
        // not pass the filter come back as none.
        bool changed = false;
        while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
            udev_device_unref(device);
            changed = true;
        }
        if (changed) m_hints.Raise();
    }
}

} // namespace hid
