// SPDX-License-Identifier: MIT
// GetLastError() as the HID port's result: its kind, the code and the system's text for it.
#pragma once

#include "hid/HidPort.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace hid {

Result::Kind KindOfLastError(DWORD error);
// The text is the system's message for the code (FormatMessageW), in UTF-8 on one line.
Result FromError(DWORD error);
// A system text as the port hands it on: UTF-8, without the line break and spaces that end it.
std::string OneLineUtf8(std::wstring_view text);

} // namespace hid
