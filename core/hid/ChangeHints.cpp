// SPDX-License-Identifier: MIT
#include "hid/ChangeHints.h"

#include <utility>

namespace hid {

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
    const std::uint64_t id = m_nextId++;
    m_watches.emplace(id, std::move(changed));
    return std::make_unique<Entry>(*this, id);
}

void ChangeHints::Raise() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& watch : m_watches)
        watch.second();
}

void ChangeHints::Remove(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watches.erase(id);
}

} // namespace hid
