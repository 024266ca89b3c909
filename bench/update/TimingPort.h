// SPDX-License-Identifier: MIT
// A HID port that passes every call to another, as a quiet port does, and times the report
// transfers: the time inside them is the device's (the simulated bus and its modelled USB
// delays); what an update takes beyond that is the program's own.
#pragma once

#include "testsupport/QuietPort.h"

#include <chrono>
#include <cstdint>

namespace bench {

class TimingPort : public testsupport::QuietPort {
public:
    using QuietPort::QuietPort;

    hid::Opened Open(const std::string& path) override;

    // Time spent inside writes and reads, and the transfers made, since the last Reset.
    std::chrono::nanoseconds Inside() const { return m_inside; }
    unsigned Transfers() const { return m_transfers; }
    void Reset() {
        m_inside = {};
        m_transfers = 0;
    }

private:
    friend class TimedInterface;
    std::chrono::nanoseconds m_inside{};
    unsigned m_transfers = 0;
};

} // namespace bench
