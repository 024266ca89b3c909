// SPDX-License-Identifier: MIT
// Names for parameterised cases, so a failing case reads as what it is ("Mode96").
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// For cases whose parameter has a modeByte.
struct ModeByteCaseName {
    template <class Info> std::string operator()(const Info& info) const {
        char name[16];
        std::snprintf(name, sizeof name, "Mode%02X", info.param.modeByte);
        return name;
    }
};

} // namespace testsupport
