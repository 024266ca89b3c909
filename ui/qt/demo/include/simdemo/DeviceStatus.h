// SPDX-License-Identifier: MIT
// What the control window shows of the simulated device: how much of its flash holds the
// release, and a tally of the reports on the bus.
#pragma once

#include "sim/SimBus.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace simdemo {

// Reports on the bus, in the order they were logged.
struct TrafficTally {
    unsigned written = 0;    // reports the device took, keep-alives aside
    unsigned keepAlives = 0; // keep-alive reports the device took
    unsigned read = 0;       // answers read
    unsigned failed = 0;     // writes refused and reads that failed or ran out

    void Add(const sim::Transfer& transfer);
};

// How many of the image's whole blocks the flash holds, block n of the flash (read from its
// first block) compared with block n of the image; a block the flash is too short for counts
// as not held.
unsigned BlocksHoldingImage(std::span<const std::uint8_t> flash,
                            std::span<const std::uint8_t> image, std::size_t blockSize);

// Follows the bus's traffic log and keeps a tally of everything logged since Reset. The log is
// cleared now and then so that following it stays cheap; nothing else in the demo reads it.
class TrafficWatch {
public:
    // Adds what was logged since the last call.
    void Poll(sim::SimBus& bus);
    void Reset(sim::SimBus& bus);
    const TrafficTally& Tally() const { return m_tally; }

private:
    TrafficTally m_tally;
    std::size_t m_seen = 0; // entries of the log already counted
};

} // namespace simdemo
