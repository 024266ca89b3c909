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

class HidrawChanges : public ChangeSource {
public:
    explicit HidrawChanges(ChangeHints& hints);
    ~HidrawChanges() override;
    HidrawChanges(const HidrawChanges&) = delete;
    HidrawChanges& operator=(const HidrawChanges&) = delete;

    Result Started() const override { return m_started; }

private:
    // Ok once the thread follows the events, else why they cannot be followed.
    Result Start();
    void Run();

    ChangeHints& m_hints;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_stopFd = -1; // an eventfd: written once to end the thread
    std::thread m_thread;
    Result m_started; // last: Start() makes the members above
};

} // namespace hid
