// SPDX-License-Identifier: MIT
#include "ReadAheadTransfers.h"

namespace hid {

Result ReadAheadTransfers::Write(const Report& report) {
    if (!m_posted || m_posted->EndedOnItsOwn()) m_posted = m_startRead();
    return m_write(report);
}

Result ReadAheadTransfers::Read(Report& report, std::chrono::milliseconds bound) {
    // A read the system ended on its own after the write is posted again, once; a second such
    // end is a failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<PendingRead> read = m_posted ? std::move(m_posted) : m_startRead();
        if (!read) return Result::Failed;
        const bool ended = read->Wait(bound);
        if (!ended) read->Cancel();
        if (std::optional<Result> outcome = read->Outcome(report, !ended)) return *outcome;
    }
    return Result::Failed;
}

} // namespace hid
