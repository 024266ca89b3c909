// SPDX-License-Identifier: MIT
#include "simdemo/DeviceStatus.h"

#include "device/Protocol.h"

#include <algorithm>

namespace simdemo {
namespace {

// Past this many entries the log is cleared after counting; the monitor's keep-alives alone
// take half an hour to fill it that far.
constexpr std::size_t LOG_CLEAR_AT = 10000;

bool IsKeepAlive(const sim::Transfer& transfer) {
    const std::uint8_t* header = transfer.bytes.data() + 1;
    const std::uint32_t word = std::uint32_t{header[0]} | (std::uint32_t{header[1]} << 8) |
                               (std::uint32_t{header[2]} << 16) | (std::uint32_t{header[3]} << 24);
    return word == tarvex::CommandHeader(tarvex::CMD_KEEP_ALIVE);
}

} // namespace

void TrafficTally::Add(const sim::Transfer& transfer) {
    if (!transfer.ok)
        ++failed;
    else if (transfer.direction == sim::Direction::Read)
        ++read;
    else if (IsKeepAlive(transfer))
        ++keepAlives;
    else
        ++written;
}

unsigned BlocksHoldingImage(std::span<const std::uint8_t> flash,
                            std::span<const std::uint8_t> image, std::size_t blockSize) {
    unsigned matching = 0;
    if (blockSize == 0) return matching;
    for (std::size_t at = 0; at + blockSize <= image.size() && at + blockSize <= flash.size();
         at += blockSize) {
        const auto block = image.subspan(at, blockSize);
        if (std::equal(block.begin(), block.end(), flash.begin() + static_cast<std::ptrdiff_t>(at)))
            ++matching;
    }
    return matching;
}

void TrafficWatch::Poll(sim::SimBus& bus) {
    const std::vector<sim::Transfer> log = bus.Traffic();
    // A shorter log than before means somebody else cleared it: count it from its start.
    if (log.size() < m_seen) m_seen = 0;
    for (std::size_t i = m_seen; i < log.size(); ++i)
        m_tally.Add(log[i]);
    m_seen = log.size();
    if (m_seen >= LOG_CLEAR_AT) {
        bus.ClearTraffic();
        m_seen = 0;
    }
}

void TrafficWatch::Reset(sim::SimBus& bus) {
    Poll(bus);
    m_tally = TrafficTally{};
}

} // namespace simdemo
