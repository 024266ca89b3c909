// SPDX-License-Identifier: MIT
// The watches of one port on its set of interfaces, and the call that hints them all: what a
// port backend (and the simulated bus) hands out from WatchChanges and calls when its platform
// tells of an interface that arrived or went.
#pragma once

#include "hid/HidPort.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace hid {

class ChangeHints {
public:
    ChangeHints() = default;
    ChangeHints(const ChangeHints&) = delete;
    ChangeHints& operator=(const ChangeHints&) = delete;

    // A watch that calls `changed` on every Raise() until it is destroyed.
    std::unique_ptr<ChangeWatch> Watch(std::function<void()> changed);
    // Calls every watch's callback, on the calling thread.
    void Raise();

private:
    class Entry;
    void Remove(std::uint64_t id);

    // Held while callbacks run, so that a watch's end waits out a call to it in progress.
    std::mutex m_mutex;
    std::map<std::uint64_t, std::function<void()>> m_watches;
    std::uint64_t m_nextId = 1;
};

} // namespace hid
