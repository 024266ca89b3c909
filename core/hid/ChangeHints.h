// SPDX-License-Identifier: MIT
// The watches of one port on its set of interfaces, and the call that hints them all: what a
// port backend (and the simulated bus) hands out from WatchChanges and calls when its platform
// tells of an interface that arrived or went. ChangeFeed (below) is what both platform ports
// do with their source of the system's events.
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

// A platform's source of the system's device events: it raises the hints it was made with
// until it is destroyed.
class ChangeSource {
public:
    virtual ~ChangeSource() = default;
    // Ok while the events are followed; otherwise why they could not be, and no hint comes.
    virtual Result Started() const = 0;
};

// A port's watches fed by its source: the source starts with the first watch asked for and
// runs (with its thread) until the feed goes, ending before the hints it raises.
class ChangeFeed {
public:
    using Starter = std::function<std::unique_ptr<ChangeSource>(ChangeHints& hints)>;
    explicit ChangeFeed(Starter start) : m_start(std::move(start)) {}
    ~ChangeFeed() { m_source.reset(); }
    ChangeFeed(const ChangeFeed&) = delete;
    ChangeFeed& operator=(const ChangeFeed&) = delete;

    // Null when the source could not start (Started() says why).
    std::unique_ptr<ChangeWatch> Watch(std::function<void()> changed);
    Result Started() const;

private:
    ChangeHints m_hints;
    Starter m_start;
    mutable std::mutex m_mutex;
    std::unique_ptr<ChangeSource> m_source;
};

} // namespace hid
