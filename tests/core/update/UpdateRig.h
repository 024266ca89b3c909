// SPDX-License-Identifier: MIT
// A recognised device on the simulated port with the monitor following it, ready for the
// update's run as a click makes it (update/UpdateRun.h).
#pragma once

#include "testsupport/MonitorRig.h"
#include "testsupport/ReleaseTexts.h"
#include "testsupport/Wire.h"

#include "sim/RecordingInhibitor.h"
#include "update/Payload.h"
#include "update/UpdateRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// What one run of the update came to, as a front end would see it.
struct UpdateSeen {
    std::optional<tarvex::UpdateOutcome> outcome;
    std::vector<unsigned> progress;            // positions, in order
    std::vector<std::uint16_t> deviceVersions; // reported before the last step
};

class UpdateRig : public ::testing::Test {
protected:
    explicit UpdateRig(double clockScale = DEFAULT_TIME_SCALE) : rig(clockScale) {}

    // Plugs the device, starts the monitor and waits until it has recognised the device.
    void StartWithDevice(const sim::Faults& faults = DeviceFaults()) {
        device = bus.PlugDevice(faults);
        ASSERT_TRUE(rig.monitor.Start());
        ASSERT_GE(rig.events.WaitFor(tarvex::MonitorEvent::Kind::Recognised), 0);
    }

    // Runs the update with the device behaving as `faults` says from now on. The traffic log
    // then holds the update's transfers only: the monitor stays paused until ReleaseMonitor(),
    // as it stays paused until the closing message is dismissed.
    UpdateSeen RunUpdate(const sim::Faults& faults = DeviceFaults(),
                         bool allowEqualOrOlder = false) {
        // Faults are counted from the update's first transfer: no keep-alive may come between.
        auto hold = rig.monitor.PauseForUpdate();
        bus.SetFaults(device, faults);
        bus.ClearTraffic();
        rig.clock.ClearWaits();

        UpdateSeen seen;
        tarvex::UpdateObserver observer;
        observer.progress = [&seen](unsigned position, unsigned range) {
            EXPECT_EQ(range, tarvex::PROGRESS_STEPS);
            seen.progress.push_back(position);
        };
        observer.deviceVersion = [&seen](std::uint16_t version) {
            seen.deviceVersions.push_back(version);
        };
        tarvex::UpdateRequest request;
        request.allowEqualOrOlder = allowEqualOrOlder;
        request.inhibitor = &inhibitor;
        tarvex::UpdateRun run = tarvex::RunUpdate(rig.monitor, rig.clock, request, observer);
        if (run.Ran()) seen.outcome = run.outcome;
        paused = std::move(run.pause);
        return seen;
    }

    // The closing message dismissed: the monitor goes back to the device.
    void ReleaseMonitor() { paused.Release(); }

    std::vector<std::uint8_t> Flash() const {
        return bus.ReadFlash(device, tarvex::APP_FLASH_BASE,
                             tarvex::BLOCK_COUNT * tarvex::BLOCK_SIZE);
    }
    static std::vector<std::uint8_t> Image() {
        return std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE,
                                         tarvex::FIRMWARE_IMAGE + sizeof tarvex::FIRMWARE_IMAGE);
    }

    MonitorRig rig;
    sim::SimBus& bus = rig.bus;
    sim::InterfaceId device = 0;
    sim::RecordingInhibitor inhibitor{bus};
    tarvex::Monitor::Pause paused;
};

} // namespace testsupport
