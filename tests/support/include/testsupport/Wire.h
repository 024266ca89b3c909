// SPDX-License-Identifier: MIT
// Reading the simulated bus's traffic log: which command a written report carries, the bytes
// of a range, the transfers of one kind. Header only; a test that uses it links tarvex_sim.
#pragma once

#include "device/Protocol.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <cstdint>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Bytes first..last (inclusive) of a report.
inline Bytes Span(const hid::Report& report, std::size_t first, std::size_t last) {
    return Bytes(report.begin() + first, report.begin() + last + 1);
}
inline Bytes Span(const sim::Transfer& t, std::size_t first, std::size_t last) {
    return Span(t.bytes, first, last);
}

// The command a written report carries, or 0 for a data packet.
inline std::uint8_t CommandOf(const sim::Transfer& t) {
    return t.bytes[1] == 0xA5 && t.bytes[3] == 0x5A ? t.bytes[2] : 0;
}

inline bool IsWriteOf(const sim::Transfer& t, std::uint8_t command) {
    return t.direction == sim::Direction::Write && CommandOf(t) == command;
}
inline bool IsKeepAlive(const sim::Transfer& t) {
    return IsWriteOf(t, tarvex::CMD_KEEP_ALIVE) && t.ok;
}
inline bool IsVersionRequest(const sim::Transfer& t) {
    return IsWriteOf(t, tarvex::CMD_READ_VERSION);
}
inline bool IsChecksumRequest(const sim::Transfer& t) {
    return IsWriteOf(t, tarvex::CMD_READ_CHECKSUM);
}
inline bool IsRead(const sim::Transfer& t) {
    return t.direction == sim::Direction::Read;
}

template <class T, class Keep> std::vector<T> Only(const std::vector<T>& all, Keep keep) {
    std::vector<T> kept;
    for (const auto& t : all)
        if (keep(t)) kept.push_back(t);
    return kept;
}

// What the first handle after `first`'s did before it wrote anything: reading and dropping an
// answer owed to the handle before it.
struct DrainedBeforeWriting {
    std::size_t start = 0;              // the index of the later handle's first transfer
    std::size_t firstWrite = 0;         // the index of its first write, after nothing but reads
    std::vector<sim::Transfer> answers; // the reads that gave a report
};
inline DrainedBeforeWriting DrainedOnTheNextHandle(const std::vector<sim::Transfer>& traffic,
                                                   sim::HandleId first) {
    DrainedBeforeWriting drained;
    while (drained.start < traffic.size() && traffic[drained.start].handle == first)
        ++drained.start;
    drained.firstWrite = drained.start;
    while (drained.firstWrite < traffic.size() && IsRead(traffic[drained.firstWrite]))
        ++drained.firstWrite;
    for (std::size_t i = drained.start; i < drained.firstWrite; ++i)
        if (traffic[i].ok) drained.answers.push_back(traffic[i]);
    return drained;
}

// Reports the device took.
inline unsigned Delivered(const std::vector<sim::Transfer>& traffic) {
    unsigned n = 0;
    for (const auto& t : traffic)
        n += t.direction == sim::Direction::Write && t.ok;
    return n;
}

// A well-behaved device that reports this version and mode byte.
inline sim::Faults DeviceFaults(std::uint16_t version = 0x0122, std::uint8_t modeByte = 0x96) {
    sim::Faults faults;
    faults.version = version;
    faults.modeByte = modeByte;
    return faults;
}

// A device that answers the identification's whole-image checksum request (its second answer)
// 1 s after the read waiting for it has given up, and takes 5 ms for each report: an update
// started right after the identification is well under way when that answer comes.
inline sim::Faults LateIdentificationAnswer() {
    sim::Faults faults = DeviceFaults();
    faults.lateAnswerAt = 2;
    faults.lateAnswerAfterMs = 1000;
    faults.reportDelayUs = 5000;
    return faults;
}

// A late answer across a close: an answer comes after its read gave up, the monitor's next
// keep-alive is refused while the device stays plugged, and the monitor closes its handle,
// reports the device lost and walks again. With the bus at ACROSS_CLOSE_TIME_SCALE and the
// monitor on the test clock, each report on the wire takes ACROSS_CLOSE_REPORT_US, and the
// answer comes ACROSS_CLOSE_LATE_MS after its read gave up: past the refused keep-alive's time
// on the wire and the monitor's short waits (a few ms), about halfway through the first
// request of the new walk's handle. It reaches that handle, then, and would be read as that
// request's answer unless the link waits for it there first (within its LATE_ANSWER_WAIT).
// Every margin is 1 s before the scale: 200 ms of real time either way.
constexpr double ACROSS_CLOSE_TIME_SCALE = 0.2;
constexpr unsigned ACROSS_CLOSE_REPORT_US = 2'000'000;
constexpr unsigned ACROSS_CLOSE_LATE_MS = 3000;

// The device's n-th answer comes late, as above, and its m-th report is refused.
inline sim::Faults LateAnswerThenRefusedReport(unsigned lateAnswer, unsigned refusedReport) {
    sim::Faults faults = DeviceFaults();
    faults.lateAnswerAt = lateAnswer;
    faults.lateAnswerAfterMs = ACROSS_CLOSE_LATE_MS;
    faults.failWriteAt = refusedReport;
    faults.reportDelayUs = ACROSS_CLOSE_REPORT_US;
    return faults;
}

} // namespace testsupport
