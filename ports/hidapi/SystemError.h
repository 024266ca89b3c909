// SPDX-License-Identifier: MIT
// errno as the HID port's result: its kind, the code and the system's text for it.
#pragma once

#include "hid/HidPort.h"

namespace hid {

Result::Kind KindOfErrno(int error);
Result FromErrno(int error);

} // namespace hid
