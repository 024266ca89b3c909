// SPDX-License-Identifier: MIT
// The command line's front end: list, info, update and verify on any HID port, with the
// output streams and the clock handed in, so the program, its demo over the simulated bus and
// the tests all run the same commands.
#pragma once

#include "clock/Clock.h"
#include "hid/HidPort.h"
#include "update/Inhibitor.h"
#include "update/Payload.h"

#include "cli/StopSignal.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// What the program ends with; with --all, the highest of the devices' codes.
enum ExitCode : int {
    EXIT_DONE = 0,      // done, or all blocks match
    EXIT_REFUSED = 1,   // refused: unknown device, mode byte, or version without --force
    EXIT_NO_DEVICE = 2, // no device, or no access to it
    EXIT_FAILED = 3,    // a step failed, or the update was stopped: the message names it
    EXIT_DIFFERS = 4,   // verify found blocks that differ
    EXIT_USAGE = 64,    // bad usage; nothing was sent to a device
};

struct Environment {
    hid::Port& port;
    tarvex::Clock& clock;
    std::ostream& out;
    std::ostream& err;
    StopSignal& stop;
    // The name shown in the usage text and the version line.
    std::string programName;
    // Whether standard error is a terminal: a progress bar redrawn in place, or plain lines.
    bool errIsTerminal = false;
    // Called on a device's worker before each block is begun, with the blocks written so far:
    // at 0 right before the worker claims the stop state for writing, so a test or the demo can
    // ask for a stop exactly as the first erase would go out.
    std::function<void(std::size_t device, unsigned blocksWritten)> beforeBlock = nullptr;
    // The release that update writes and verify compares with, and that the usage text, the
    // version line and info name.
    tarvex::Release release = tarvex::BuiltInRelease();
    // Asked to hold sleep and shutdown off while an update writes (the system's, from ports/);
    // none: nothing is asked.
    tarvex::Inhibitor* inhibitor = nullptr;
};

// Runs one command line (without the program's name) and returns its exit code.
int Run(const std::vector<std::string>& args, Environment& env);

// The usage text, exit codes included, naming the release the commands write.
std::string UsageText(const std::string& programName, const tarvex::Release& release);

// The one-line hint for a device present but not openable: the platform's remedy only where
// this user was refused.
std::string NoAccessHint(const std::string& path, hid::Result why, const hid::Port& port);

} // namespace cli
