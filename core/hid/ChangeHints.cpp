// SPDX-License-Identifier: MIT
#include "hid/ChangeHints.h"

#include <utility>

namespace hid {

// Ties a registration to the handle's lifetime. It keeps a reference to the hints, which must
// therefore outlive every watch.
class ChangeHints::Entry : public ChangeWatch {
public:
    Entry(ChangeHints& hints, std::uint64_t id) : m_hints(hints), m_id(id) {}
    ~Entry() override { m_hints.Remove(m_id); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    ChangeHints& m_hints;
    std::uint64_t m_id;
};

std::unique_ptr<ChangeWatch> ChangeHints::Watch(std::function<void()> changed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids only count up, so a watch's end erases its own entry and no later one.
    const std::uint64_t id = m_nextId++;
    m_watches.emplace(id, std::move(changed));
    return std::make_unique<Entry>(*this, id);
}

void ChangeHints::Raise() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mutex is not recursive: a callback must not add or destroy a watch on these hints, or
    // raise them again.
    for (const auto& watch : m_watches)
        watch.second();
}

void ChangeHints::Remove(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watches.erase(id);
}

std::unique_ptr<ChangeWatch> ChangeFeed::Watch(std::function<void()> changed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A source that failed to start is kept too, so later calls return null without another
    // attempt.
    if (!m_source) m_source = m_start(m_hints);
    if (m_source->Started() != Result::Ok) return nullptr;
    return m_hints.Watch(std::move(changed));
}

Result ChangeFeed::Started() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before the first watch there is no source, which reads as Ok.
    return m_source ? m_source->Started() : Result::Ok;
}

} // namespace hid
