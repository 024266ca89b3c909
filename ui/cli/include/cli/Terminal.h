// SPDX-License-Identifier: MIT
// What the program needs of its console: whether standard error is a terminal, and Ctrl+C.
#pragma once

#include "cli/Cli.h"

namespace cli {

// The exit code when Ctrl+C ends the program before anything was written.
constexpr int EXIT_INTERRUPTED = 130;

bool StandardErrorIsTerminal();

// From now on, Ctrl+C ends the program at once while stop.writing is false; once it is true,
// the first Ctrl+C sets stop.requested and says the update stops after the current block,
// and any further one is ignored. The handler only touches the two atomic flags.
void InstallInterruptHandler(StopSignal& stop);

} // namespace cli
