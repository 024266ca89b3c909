// SPDX-License-Identifier: MIT
// The read-only check of a device's flash against the release: for each block, a checksum
// request over that block alone, its answer compared with the release's table. Nothing is
// erased or written. It ends at the same steps as an update's check of a block, so its failures
// read as the update's do (UPDATE_STEPS).
#pragma once

#include "device/BootLoaderLink.h"
#include "update/Payload.h"
#include "update/UpdateSteps.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tarvex {

struct VerifyOutcome {
    // Every block's checksum was requested and its answer read.
    bool complete = false;
    // Blocks whose checksum was read (0 .. BLOCK_COUNT); on an incomplete verify, the index of
    // the block whose request or answer failed.
    unsigned blocksRead = 0;
    // The checksum the device reported for each block read, in block order.
    std::vector<std::uint32_t> reported;
    // Blocks, in ascending order, whose reported checksum differs from the table.
    std::vector<unsigned> differing;
    // None when every block was read and matches; ChecksumRequest when a request could not be
    // written; Checksum when an answer did not come or a block differs.
    UpdateStep failedStep = UpdateStep::None;
    // Why the request or its read failed, as the system said; Ok for blocks that differ.
    hid::Result failure = hid::Result::Ok;
};

// progress, when set, is called after each block read with the number of blocks read so far.
VerifyOutcome VerifyFirmware(BootLoaderLink& link, const Release& release,
                             const std::function<void(unsigned blocksRead)>& progress = {});

} // namespace tarvex
