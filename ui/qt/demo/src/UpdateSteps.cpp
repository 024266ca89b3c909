// SPDX-License-Identifier: MIT
#include "simdemo/UpdateSteps.h"

#include "device/Protocol.h"

namespace simdemo {

using tarvex::BLOCK_COUNT;
using tarvex::PACKETS_PER_BLOCK;

static_assert(REPORTS_PER_BLOCK == PACKETS_PER_BLOCK + 3, "erase, data, program, checksum");
static_assert(UPDATE_REPORTS == 2 + REPORTS_PER_BLOCK * BLOCK_COUNT,
              "one version request at each end");

// Reports count from 1, and 0 means no report. Block 0 is erased by report 2 and its packet 0 is
// report 3. A block's checksum request is erase + 2 + PACKETS_PER_BLOCK, one before the next
// block's erase. nBlock and nPacket are not range-checked, and steps without a block or packet
// ignore them.
unsigned ReportOfStep(UpdateStep step, unsigned nBlock, unsigned nPacket) {
    // The first report of block nBlock: its erase, after the opening version request.
    const unsigned erase = 2 + REPORTS_PER_BLOCK * nBlock;
    switch (step) {
    case UpdateStep::None:
        return 0;
    case UpdateStep::VersionRequest:
        return 1;
    case UpdateStep::Erase:
        return erase;
    case UpdateStep::DataPacket:
        return erase + 1 + nPacket;
    case UpdateStep::Program:
        return erase + 1 + PACKETS_PER_BLOCK;
    case UpdateStep::ChecksumRequest:
        return erase + 2 + PACKETS_PER_BLOCK;
    case UpdateStep::ClosingVersionRequest:
        return UPDATE_REPORTS;
    }
    // Reached only by a value outside the enumeration, which counts as no step.
    return 0;
}

bool StepHasBlock(UpdateStep step) {
    return step == UpdateStep::Erase || step == UpdateStep::DataPacket ||
           step == UpdateStep::Program || step == UpdateStep::ChecksumRequest;
}

bool StepHasPacket(UpdateStep step) {
    return step == UpdateStep::DataPacket;
}

} // namespace simdemo
