// SPDX-License-Identifier: MIT
// The inhibitor beside the simulated bus: it grants every hold and notes where in the bus's
// traffic each was taken and released, so a test sees the hold against the reports written
// (taken before the first erase, released after the last block).
#pragma once

#include "sim/SimBus.h"

#include "update/Inhibitor.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

class RecordingInhibitor final : public tarvex::Inhibitor {
public:
    // `bus` outlives the inhibitor and every hold it grants.
    explicit RecordingInhibitor(const SimBus& bus) : m_bus(bus) {}

    struct Hold {
        std::size_t takenAt = 0;               // transfers in the bus's log when it was taken
        std::optional<std::size_t> releasedAt; // and when it was released; none: still held
    };

    tarvex::InhibitResult Inhibit() override;
    std::vector<Hold> Holds() const;

private:
    void Released(std::size_t index);

    const SimBus& m_bus;
    mutable std::mutex m_mutex;
    std::vector<Hold> m_holds;
};

} // namespace sim
