// SPDX-License-Identifier: MIT
// The string table.
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {

const char* FindString(unsigned id) {
    switch (id) {
    case IDS_ABOUT:
        return "&About."; // the A is the menu item's access key
    default:
        return nullptr;
    }
}

} // namespace res
