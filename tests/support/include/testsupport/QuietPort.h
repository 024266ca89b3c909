// SPDX-License-Identifier: MIT
// A port that passes every call on to another but tells of no changes to the set of
// interfaces, as on a system that gives no device events: a monitor over it keeps to its
// clock alone. A port that watches the calls it passes on derives from it. Header only.
#pragma once

#include "hid/HidPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class QuietPort : public hid::Port {
public:
    explicit QuietPort(hid::Port& port) : m_port(port) {}
    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        return m_port.List(vendorId, productId);
    }
    hid::Opened Open(const std::string& path) override { return m_port.Open(path); }
    hid::AccessHint NoAccessHint() const override { return m_port.NoAccessHint(); }
    hid::AccessHint BusyHint() const override { return m_port.BusyHint(); }

private:
    hid::Port& m_port;
};

} // namespace testsupport
