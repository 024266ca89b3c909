// SPDX-License-Identifier: MIT
// A HID port that passes every call to another and times the report transfers: the time
// inside them is the device's (the simulated bus and its modelled USB delays); what an update
// takes beyond that is the program's own.
#pragma once

#include "hid/HidPort.h"

#include <chrono>
#include <cstdint>

namespace bench {

class TimingPort : public hid::Port {
public:
    explicit TimingPort(hid::Port& inner) : m_inner(inner) {}

    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        return m_inner.List(vendorId, productId);
    }
    hid::Opened Open(const std::string& path) override;
    hid::AccessHint NoAccessHint() const override { return m_inner.NoAccessHint(); }
    hid::AccessHint BusyHint() const override { return m_inner.BusyHint(); }

    // Time spent inside writes and reads, and the transfers made, since the last Reset.
    std::chrono::nanoseconds Inside() const { return m_inside; }
    unsigned Transfers() const { return m_transfers; }
    void Reset() {
        m_inside = {};
        m_transfers = 0;
    }

private:
    friend class TimedInterface;
    hid::Port& m_inner;
    std::chrono::nanoseconds m_inside{};
    unsigned m_transfers = 0;
};

} // namespace bench
