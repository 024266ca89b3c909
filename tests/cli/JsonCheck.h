// SPDX-License-Identifier: MIT
// A strict reader for the flat JSON objects the command line prints: string, number, true,
// false and arrays of numbers as values. Anything else, or bad syntax, is no object.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace clitest {

// Each value as its JSON text, strings unquoted and unescaped.
using JsonFields = std::map<std::string, std::string>;

std::optional<JsonFields> ParseJsonObject(const std::string& text);

} // namespace clitest
