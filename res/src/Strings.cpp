// SPDX-License-Identifier: MIT
// The string table.
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {

const char* FindString(unsigned id) {
    switch (id) {
    case IDS_ABOUT:
        return IDS_ABOUT_TEXT;
    default:
        return nullptr;
    }
}

} // namespace res
