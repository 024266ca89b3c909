// SPDX-License-Identifier: MIT
// Runs the command line's demo as a process and collects what it wrote and its exit code.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct ProcessResult {
    int code = -1;
    std::string out;
    std::string err;
};

// A system bus that is not there: the demo's updates then hold nothing off, and say so.
inline constexpr const char NO_SYSTEM_BUS[] = "unix:path=/nonexistent/tarvex-test-bus";
// What the demo says once on standard error when it updates on that bus.
inline constexpr const char NOTHING_HELD_LINE[] =
    "tarvex-updater-cli-demo: sleep and shutdown are not held off during the update (system "
    "bus: No such file or directory)\n";

// The demo with these arguments (demo options first, then the command line), on the system
// bus at `systemBus`.
ProcessResult RunDemo(const std::vector<std::string>& args,
                      const std::string& systemBus = NO_SYSTEM_BUS);

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

} // namespace clitest
