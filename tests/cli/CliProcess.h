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

// The demo with these arguments (demo options first, then the command line).
ProcessResult RunDemo(const std::vector<std::string>& args);

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

} // namespace clitest
