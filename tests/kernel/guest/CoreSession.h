// SPDX-License-Identifier: MIT
// The program's core as a front end runs it, with no window: the Linux HID port, one shared
// link, the monitor on a shortened test clock, and its events collected as they come.
#pragma once

#include "GuestDevices.h"

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"
#include "monitor/MonitorEvent.h"
#include "testsupport/EventLog.h"
#include "testsupport/TestClock.h"
#include "update/UpdateRun.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace guest {

// The monitor's waits at a tenth of their length: a search every 100 ms, a keep-alive every
// 20 ms, slow enough for a kernel under software emulation to keep up with.
constexpr double GUEST_TIME_SCALE = 0.1;

struct CoreSession {
    CoreSession();
    std::unique_ptr<hid::Port> port;
    tarvex::SharedLink link;
    testsupport::TestClock clock{GUEST_TIME_SCALE};
    testsupport::EventLog events;
    tarvex::Monitor monitor; // last: stopped before the rest goes
};

// Holds the monitor off the device as the "Update" button does, so faults set now count from
// the update's first report. A keep-alive the monitor wrote just before may still wait in
// uhid's queue, unseen by the device: a round trip of the test's own on the device's node,
// answered only once everything queued before it has been taken, flushes it first.
tarvex::Monitor::Pause HoldMonitorAndSettle(CoreSession& session, const PluggedDevice& device);

// What the update told its observer.
struct UpdateRecord {
    std::vector<unsigned> positions;
    unsigned range = 0;
    std::optional<std::uint16_t> closingVersion;
    int LastPosition() const { return positions.empty() ? -1 : int(positions.back()); }
};

// The update's run, as the "Update" button makes it, on the built-in release, on this thread, ended
// by a watchdog (the program exits with a failure) if it has not returned within `guardSeconds`.
// `onProgress` runs on each progress step, after it has been recorded.
tarvex::UpdateRun RunUpdate(CoreSession& session, UpdateRecord& record, int guardSeconds,
                            const std::function<void(unsigned)>& onProgress = {});

// Keep-alives the device has taken.
size_t KeepAlives(const PluggedDevice& device);

} // namespace guest
