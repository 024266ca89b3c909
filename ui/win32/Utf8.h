// SPDX-License-Identifier: MIT
// The texts in res/ and the core's are UTF-8; the window, a Unicode window made by the wide
// calls, shows them through those calls.
#pragma once

#include <string>

namespace ui_win32 {

// The system's own conversion (CP_UTF8) to UTF-16. Invalid sequences become U+FFFD.
std::wstring Widen(const std::string& text);

} // namespace ui_win32
