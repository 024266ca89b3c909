// SPDX-License-Identifier: MIT
// The HID port over a simulated bus: what tests and the demos link in place of the platform's.
#pragma once

#include "sim/SimBus.h"

#include "hid/HidPort.h"

#include <utility>

namespace sim {

class SimPort : public hid::Port {
public:
    // A port whose refusals are explained with `hint`: the simulated device's own words unless
    // a demo presents the platform's.
    // Each port is a program of its own on the bus: it holds the devices it opens against every
    // other port, as one process does against another.
    explicit SimPort(SimBus& bus, hid::AccessHint hint = SimulatedAccessHint())
        : m_bus(bus), m_program(bus.NewProgram()), m_hint(std::move(hint)) {}

    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override;
    hid::Opened Open(const std::string& path) override;
    hid::AccessHint NoAccessHint() const override { return m_hint; }
    hid::AccessHint BusyHint() const override { return SimulatedBusyHint(); }
    // Plugging and unplugging on the bus hints these watches.
    std::unique_ptr<hid::ChangeWatch> WatchChanges(std::function<void()> changed) override {
        return m_bus.WatchChanges(std::move(changed));
    }

    static hid::AccessHint SimulatedAccessHint() {
        return {"No access to the simulated device",
                "the simulated device was set to refuse this user."};
    }
    static hid::AccessHint SimulatedBusyHint() {
        return {"The simulated device is busy",
                "another program holds the simulated device, or it was set to be held "
                "elsewhere."};
    }

private:
    SimBus& m_bus;
    ProgramId m_program;
    hid::AccessHint m_hint;
};

} // namespace sim
