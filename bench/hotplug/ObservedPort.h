// SPDX-License-Identifier: MIT
// The port a hot-plug benchmark's monitor runs on: the system's port, with the moments its
// hints came, its listings began, its opens succeeded and its handles were closed told to an
// observer; with its hints hidden, it is a system that gives no device events.
#pragma once

#include "hid/HidPort.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class ObservedPort : public hid::Port {
public:
    enum class Moment { Hinted, Listed, Opened, Closed };
    using Observer = std::function<void(Moment)>;

    ObservedPort(hid::Port& port, bool hints, Observer observer)
        : m_port(port), m_hints(hints), m_observer(std::move(observer)) {}

    std::vector<hid::InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        m_observer(Moment::Listed);
        return m_port.List(vendorId, productId);
    }
    hid::Opened Open(const std::string& path) override {
        hid::Opened opened = m_port.Open(path);
        if (opened.result != hid::Result::Ok) return opened;
        m_observer(Moment::Opened);
        opened.handle = std::make_unique<ObservedInterface>(std::move(opened.handle), m_observer);
        return opened;
    }
    hid::AccessHint NoAccessHint() const override { return m_port.NoAccessHint(); }
    hid::AccessHint BusyHint() const override { return m_port.BusyHint(); }
    std::unique_ptr<hid::ChangeWatch> WatchChanges(std::function<void()> changed) override {
        if (!m_hints) return nullptr;
        return m_port.WatchChanges([observer = m_observer, changed = std::move(changed)] {
            observer(Moment::Hinted);
            changed();
        });
    }
    hid::Result WatchResult() const override {
        return m_hints ? m_port.WatchResult() : hid::Result::Ok;
    }
    hid::Result StartResult() override { return m_port.StartResult(); }

private:
    // An open handle that tells when it is closed: the moment the monitor lets go of a device.
    class ObservedInterface : public hid::Interface {
    public:
        ObservedInterface(std::unique_ptr<hid::Interface> handle, Observer observer)
            : m_handle(std::move(handle)), m_observer(std::move(observer)) {}
        ~ObservedInterface() override {
            m_handle.reset();
            m_observer(Moment::Closed);
        }
        ObservedInterface(const ObservedInterface&) = delete;
        ObservedInterface& operator=(const ObservedInterface&) = delete;
        hid::Result Write(const hid::Report& report) override { return m_handle->Write(report); }
        hid::Result Read(hid::Report& report, std::chrono::milliseconds bound) override {
            return m_handle->Read(report, bound);
        }

    private:
        std::unique_ptr<hid::Interface> m_handle;
        Observer m_observer;
    };

    hid::Port& m_port;
    bool m_hints;
    Observer m_observer;
};

} // namespace bench
