// SPDX-License-Identifier: MIT
// The demo's own options, given before the command: how the simulated devices are set up.
// Each applies to every device.
#pragma once

#include "sim/Faults.h"

#include <optional>
#include <string>
#include <vector>

namespace clidemo {

struct DemoSetup {
    unsigned devices = 1;
    sim::Faults faults;
    // The devices' flash already holds the release (it then reports the release's version).
    bool flashed = false;
    // The faults (unplug, silence, wrong checksum) apply to this device only (from 1); 0: all.
    unsigned onlyDevice = 0;
    // The devices are present but this user may not open them.
    bool noAccess = false;
    // Once the command has ended, the number of reports the devices took, on standard error.
    bool showTraffic = false;
    // Before this many blocks are written (0: before the first erase), the update holds until a
    // stop is asked for, and says so on standard error: a stop lands exactly there.
    std::optional<unsigned> holdAtBlock;
    // Real time per unit of the device's time (SimBus::SetTimeScale); tests shorten waits.
    double timeScale = 1.0;
};

struct DemoParsed {
    DemoSetup setup;
    std::vector<std::string> rest; // the command line for the program itself
    std::string error;             // empty when the demo options are good
};

DemoParsed ParseDemoOptions(const std::vector<std::string>& args);

extern const char DEMO_USAGE[];

} // namespace clidemo
