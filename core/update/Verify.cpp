// SPDX-License-Identifier: MIT
#include "update/Verify.h"

namespace tarvex {

// Walks the blocks in ascending order with one request and one answer each, and returns at the
// first transfer that fails. A checksum that differs is only noted, so the remaining blocks are
// still read.
VerifyOutcome VerifyFirmware(BootLoaderLink& link, const Release& release,
                             const std::function<void(unsigned blocksRead)>& progress) {
    VerifyOutcome outcome;
    for (unsigned block = 0; block < BLOCK_COUNT; ++block) {
        outcome.failure = link.SendAddressedCommand(CMD_READ_CHECKSUM, BlockAddress(block), 1);
        if (outcome.failure != hid::Result::Ok) {
            outcome.failedStep = UpdateStep::ChecksumRequest;
            return outcome;
        }
        // A failed read leaves the input buffer holding an earlier answer: nothing is taken
        // from it then.
        outcome.failure = link.ReadAnswer();
        if (outcome.failure != hid::Result::Ok) {
            outcome.failedStep = UpdateStep::Checksum;
            return outcome;
        }
        const std::uint32_t reported = AnswerChecksum(link.InReport());
        outcome.reported.push_back(reported);
        if (reported != release.checksums[block]) outcome.differing.push_back(block);
        outcome.blocksRead = block + 1;
        if (progress) progress(outcome.blocksRead);
    }
    outcome.complete = true;
    // A mismatch shares its step with a failed answer; what tells them apart is that complete is
    // true and failure is still Ok from the last read.
    if (!outcome.differing.empty()) outcome.failedStep = UpdateStep::Checksum;
    return outcome;
}

} // namespace tarvex
