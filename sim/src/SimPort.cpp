// SPDX-License-Identifier: MIT
#include "sim/SimPort.h"

namespace sim {
namespace {

// Connects the port to the simulated bus by wrapping numeric handles in objects that own them.
// SimPort::Open passes m_program, by which the bus tells one program's handles from another's.
// Each SimInterface closes its handle when destroyed, so the bus must outlive it.
class SimInterface : public hid::Interface {
public:
    SimInterface(SimBus& bus, HandleId handle) : m_bus(bus), m_handle(handle) {}
    ~SimInterface() override { m_bus.Close(m_handle); }
    SimInterface(const SimInterface&) = delete;
    SimInterface& operator=(const SimInterface&) = delete;

    hid::Result Write(const hid::Report& report) override { return m_bus.Write(m_handle, report); }
    hid::Result Read(hid::Report& report, std::chrono::milliseconds bound) override {
        return m_bus.Read(m_handle, report, bound);
    }

private:
    SimBus& m_bus;
    HandleId m_handle;
};

} // namespace

std::vector<hid::InterfaceInfo> SimPort::List(std::uint16_t vendorId, std::uint16_t productId) {
    return m_bus.List(vendorId, productId);
}

hid::Opened SimPort::Open(const std::string& path) {
    HandleId handle = 0;
    const hid::Result result = m_bus.Open(path, m_program, &handle);
    // No SimInterface is made on failure, so Close is not called for a handle never issued.
    if (result != hid::Result::Ok) return {nullptr, result};
    return {std::make_unique<SimInterface>(m_bus, handle), hid::Result::Ok};
}

} // namespace sim
