// SPDX-License-Identifier: MIT
// The steps of an update at which the demo makes the device refuse a report, and the place of
// each among the reports that a whole update writes: the version request, then per block the
// erase, 16 data packets, the program command and the checksum request, then the closing
// version request.
#pragma once

namespace simdemo {

enum class UpdateStep {
    None,
    VersionRequest,
    Erase,
    DataPacket,
    Program,
    ChecksumRequest,
    ClosingVersionRequest,
};

// Reports an update writes for one block: erase, data packets, program, checksum request.
constexpr unsigned REPORTS_PER_BLOCK = 19;
// Reports a whole update writes.
constexpr unsigned UPDATE_REPORTS = 667;

// The number, counted from 1 among the update's writes, of the report that the step sends
// for block nBlock (0-34) and, for a data packet, packet nPacket (0-15) of that block.
// 0 for UpdateStep::None. Block and packet are ignored where the step has none.
unsigned ReportOfStep(UpdateStep step, unsigned nBlock, unsigned nPacket);

// Whether the step is sent once per block, and whether it is one of a block's data packets.
bool StepHasBlock(UpdateStep step);
bool StepHasPacket(UpdateStep step);

} // namespace simdemo
