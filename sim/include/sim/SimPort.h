// SPDX-License-Identifier: MIT
// The HID port over a simulated bus: what tests and the demos link in place of the platform's.
#pragma once

#include "sim/SimBus.h"

#include "hid/HidPort.h"

namespace sim {

class SimPort : public hid::Port {
public:
    explicit SimPort(SimBus& bus) : m_bus(bus) {}

    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override;
    hid::Opened Open(const std::string& path) override;

private:
    SimBus& m_bus;
};

} // namespace sim
