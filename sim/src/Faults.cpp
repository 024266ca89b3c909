#include "sim/Faults.h"

namespace sim {

FaultCounter::WriteOutcome FaultCounter::OnWrite(const Faults& faults) {
    ++m_writes;
    if (faults.failWriteAt != 0 && m_writes == faults.failWriteAt) return WriteOutcome::Refuse;
    ++m_delivered;
    if (faults.unplugAfterReports != 0 && m_delivered >= faults.unplugAfterReports)
        return WriteOutcome::DeliverThenUnplug;
    return WriteOutcome::Deliver;
}

bool FaultCounter::OnRead(const Faults& faults) {
    ++m_reads;
    return faults.failReadAt != 0 && m_reads == faults.failReadAt;
}

void FaultCounter::Reset() {
    m_writes = 0;
    m_delivered = 0;
    m_reads = 0;
}

} // namespace sim
