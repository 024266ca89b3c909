// SPDX-License-Identifier: MIT
#include "sim/RecordingInhibitor.h"

#include <functional>
#include <memory>
#include <utility>

namespace sim {
namespace {

// Hands out holds and records how long the bus traffic log was when each began and when it was
// destroyed. A RecordedHold carries a callback that captures the inhibitor and an index into
// m_holds, so the inhibitor must outlive it.
class RecordedHold final : public tarvex::Inhibition {
public:
    explicit RecordedHold(std::function<void()> released) : m_released(std::move(released)) {}
    ~RecordedHold() override { m_released(); }
    RecordedHold(const RecordedHold&) = delete;
    RecordedHold& operator=(const RecordedHold&) = delete;

private:
    std::function<void()> m_released;
};

} // namespace

tarvex::InhibitResult RecordingInhibitor::Inhibit() {
    std::size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        index = m_holds.size();
        // An empty releasedAt marks a hold still in force; Released fills it in through the index
        // taken above.
        m_holds.push_back({m_bus.Traffic().size(), std::nullopt});
    }
    return {std::make_unique<RecordedHold>([this, index] { Released(index); }), {}};
}

void RecordingInhibitor::Released(std::size_t index) {
    const std::size_t at = m_bus.Traffic().size();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holds[index].releasedAt = at;
}

std::vector<RecordingInhibitor::Hold> RecordingInhibitor::Holds() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holds;
}

} // namespace sim
