// SPDX-License-Identifier: MIT
#include "sim/Faults.h"

namespace sim {

// Counts writes, reads and answers and compares them with fault positions that start at 1, where 0
// switches a fault off. OnWrite and OnRead share m_transfers, so the transfer limit spans both
// directions.
FaultCounter::WriteOutcome FaultCounter::OnWrite(const Faults& faults, bool refusedByDevice,
                                                 bool lastOfDevice) {
    ++m_writes;
    ++m_transfers;
    if (refusedByDevice) return WriteOutcome::Refuse;
    if (faults.failWriteAt != 0 && m_writes == faults.failWriteAt) return WriteOutcome::Refuse;
    // Refused writes never get here, so unplugAfterReports counts accepted reports: with
    // failWriteAt 1 and unplugAfterReports 2, the third write brings the unplug.
    ++m_delivered;
    if (lastOfDevice) return WriteOutcome::DeliverThenUnplug;
    if (faults.unplugAfterReports != 0 && m_delivered >= faults.unplugAfterReports)
        return WriteOutcome::DeliverThenUnplug;
    if (faults.unplugAfterTransfers != 0 && m_transfers >= faults.unplugAfterTransfers)
        return WriteOutcome::DeliverThenUnplug;
    return WriteOutcome::Deliver;
}

bool FaultCounter::OnRead(const Faults& faults) {
    ++m_reads;
    ++m_transfers;
    return faults.failReadAt != 0 && m_reads == faults.failReadAt;
}

// Counts nothing itself, so OnRead must already have counted the read.
bool FaultCounter::UnplugsAfterRead(const Faults& faults) const {
    return faults.unplugAfterTransfers != 0 && m_transfers >= faults.unplugAfterTransfers;
}

bool FaultCounter::AnswerIsLate(const Faults& faults) {
    ++m_answers;
    return faults.lateAnswerAt != 0 && m_answers == faults.lateAnswerAt;
}

void FaultCounter::Reset() {
    m_writes = 0;
    m_delivered = 0;
    m_reads = 0;
    m_transfers = 0;
    m_answers = 0;
}

} // namespace sim
