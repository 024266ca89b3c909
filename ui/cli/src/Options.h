// SPDX-License-Identifier: MIT
// The command line parsed into a value, or the one line that says what is wrong with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Command { None, List, Info, Update, Verify };

struct Options {
    Command command = Command::None;
    std::optional<std::string> device;
    bool all = false;
    bool force = false;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    unsigned waitSeconds = 0;
};

struct Parsed {
    Options options;
    std::string error; // empty when the line is good
};

Parsed ParseOptions(const std::vector<std::string>& args);

} // namespace cli
