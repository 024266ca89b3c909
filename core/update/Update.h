// SPDX-License-Identifier: MIT
// The update procedure on a link: the version request and the two gates, then block by block
// an erase, the block's 16 data packets, the program command and a checksum compared with the
// release's table, and a closing version request. It ends with exactly one outcome: the step
// that failed, or the confirmation with the sum of the reported block checksums.
//
// A read that fails (the device has gone, or has not answered within the read bound) ends the
// update at the step that waited: nothing is decided on the bytes of an earlier answer. The one
// exception is the closing version request, which decides nothing: its answer only refreshes the
// version shown.
#pragma once

#include "device/BootLoaderLink.h"
#include "update/Inhibitor.h"
#include "update/Payload.h"
#include "update/UpdateSteps.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarvex {

// The progress bar's range: one step per verified block and one for the closing.
constexpr unsigned PROGRESS_STEPS = BLOCK_COUNT + 1;
// The lowest mode byte with which the device takes an update.
constexpr std::uint8_t MIN_UPDATE_MODE = 0x90;

struct UpdateOutcome {
    bool succeeded = false;
    // The closing message: the failed step's from UPDATE_STEPS, or one made from the run.
    std::string caption; // "OK" or "Error"
    std::string text;    // line breaks included
    // Sum modulo 2^32 of the block checksums the device reported (a differing one included).
    std::uint32_t checksumSum = 0;
    UpdateStep failedStep = UpdateStep::None;
    // Why the failed step's transfer failed, as the system said it; Ok where no transfer
    // failed: a success, a gate, a differing checksum, a stop.
    hid::Result failure = hid::Result::Ok;
    unsigned block = 0; // blocks verified before the end: the failed block's index on failure
};

struct UpdateObserver {
    // The bar: (0, PROGRESS_STEPS) once the mode test has passed, then one call per step.
    std::function<void(unsigned position, unsigned range)> progress;
    // The version the device reports once all blocks are written, before the last step.
    std::function<void(std::uint16_t version)> deviceVersion;
    // Asked once the gates have passed, before the first erase, and after each verified block:
    // true ends the update there, never in the middle of a block.
    std::function<bool()> stopRequested;
};

// The procedure on a link that holds the device; UpdateRun.h runs it as every caller does.
// allowEqualOrOlder lets through a device whose version is the release's or newer, which the
// version gate refuses otherwise (a Shift key held at the click, or --force). Once the gates
// have passed, `inhibitor` is asked to hold sleep and shutdown off until the procedure returns.
UpdateOutcome UpdateFirmware(BootLoaderLink& link, const Release& release, bool allowEqualOrOlder,
                             const UpdateObserver& observer, Inhibitor& inhibitor = NoInhibitor());

// The text of an update stopped on request once `blocksWritten` blocks were verified.
std::string StoppedText(unsigned blocksWritten);

// The confirmation text for a checksum sum.
std::string SuccessText(std::uint32_t checksumSum, std::uint16_t releaseVersion);

// One line for a log: the step and block a failed transfer ended the update at, and why, as the
// system said it ("program of block 17: timed out after 2 s").
std::string FailureLine(const UpdateOutcome& outcome);

} // namespace tarvex
