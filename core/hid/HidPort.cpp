// SPDX-License-Identifier: MIT
#include "hid/HidPort.h"

namespace hid {

const char* Describe(Result result) {
    switch (result) {
    case Result::Ok:
        return "ok";
    case Result::Gone:
        return "gone";
    case Result::TimedOut:
        return "timed out";
    case Result::NoAccess:
        return "permission denied";
    case Result::Busy:
        return "busy";
    case Result::Failed:
        break;
    }
    return "failed";
}

} // namespace hid
