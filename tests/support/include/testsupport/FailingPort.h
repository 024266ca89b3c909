// SPDX-License-Identifier: MIT
// A port over another whose change watch could not start, and whose HID stack may not have
// started either, as a system port reports them: no watch, and the reason from WatchResult();
// with the stack down, nothing listed or opened, and the reason from StartResult() and from
// every open. Header only.
#pragma once

#include "testsupport/QuietPort.h"

#include "hid/HidPort.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class FailingPort : public QuietPort {
public:
    FailingPort(hid::Port& port, hid::Result watch, hid::Result start = hid::Result::Ok)
        : QuietPort(port), m_watch(std::move(watch)), m_start(std::move(start)) {}

    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        if (m_start != hid::Result::Ok) return {};
        return QuietPort::List(vendorId, productId);
    }
    hid::Opened Open(const std::string& path) override {
        if (m_start != hid::Result::Ok) return {nullptr, m_start};
        return QuietPort::Open(path);
    }
    hid::Result WatchResult() const override { return m_watch; }
    hid::Result StartResult() override { return m_start; }

private:
    hid::Result m_watch;
    hid::Result m_start;
};

} // namespace testsupport
