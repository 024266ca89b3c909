// SPDX-License-Identifier: MIT
// The system's device events on the hidraw subsystem, followed on a thread of their own: each
// batch of events raises the port's change hints once. Where a udev daemon runs its events are
// taken, as they come after its rules have set the node's rights; where none runs (containers,
// minimal systems) the kernel's own are. The thread ends when the object is destroyed.
#pragma once

#include "hid/ChangeHints.h"

#include <thread>

struct udev;
struct udev_monitor;

namespace hid {

class HidrawChanges {
public:
    explicit HidrawChanges(ChangeHints& hints);
    ~HidrawChanges();
    HidrawChanges(const HidrawChanges&) = delete;
    HidrawChanges& operator=(const HidrawChanges&) = delete;

    // False when the system's events could not be followed: no hints will come.
    bool Following() const { return m_thread.joinable(); }

private:
    void Run();

    ChangeHints& m_hints;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_stopFd = -1; // an eventfd: written once to end the thread
    std::thread m_thread;
};

} // namespace hid
