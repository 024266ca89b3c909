// SPDX-License-Identifier: MIT
// What the two platform ports share: their watches on the set of interfaces, fed by the
// platform's source of device events (started with the first watch, and why it could not start
// when it could not), and what to tell a user whose device another program holds. Header only.
#pragma once

#include "hid/ChangeHints.h"
#include "hid/HidPort.h"

#include <functional>
#include <memory>
#include <utility>

namespace hid {

class EventFedPort : public Port {
public:
    explicit EventFedPort(ChangeFeed::Starter startSource) : m_changes(std::move(startSource)) {}

    // Busy: another of our updaters holds the device (each port holds what it opens against our
    // other programs), or, on Windows, another program opened it without sharing it; the
    // refusal does not say which. A port that can tell says so in its own: on Linux only our
    // updaters hold a device.
    AccessHint BusyHint() const override {
        return {"Busy: another program holds the device",
                "another updater or another program holds the device; close it or let it end, "
                "then try again."};
    }

    std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) override {
        return m_changes.Watch(std::move(changed));
    }
    Result WatchResult() const override { return m_changes.Started(); }

private:
    ChangeFeed m_changes;
};

} // namespace hid
