// SPDX-License-Identifier: MIT
// The threads this process has now, as Linux lists them: for the tests that check that a port's
// thread starts once and ends with the port.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace testsupport {

inline std::size_t ThreadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

} // namespace testsupport
