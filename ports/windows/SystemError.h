// SPDX-License-Identifier: MIT
// GetLastError() as the HID port's result: its kind, the code and the system's text for it.
#pragma once

#include "hid/HidPort.h"

#include <windows.h>

namespace hid {

Result::Kind KindOfLastError(DWORD error);
Result FromError(DWORD error);

} // namespace hid
