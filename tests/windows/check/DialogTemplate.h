// SPDX-License-Identifier: MIT
// Extended dialog templates (the DLGTEMPLATEEX layout) built in memory from the template data in
// res/, byte for byte as the resource compiler writes a DIALOGEX: what the executable's dialog
// resources are compared with.
#pragma once

#include "res/Templates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace check {

// The template as the dialog manager reads it. The vector's storage is suitably aligned for the
// records in it (DWORD alignment is what the dialog manager needs).
std::vector<std::uint8_t> BuildDialogTemplate(const res::DialogTemplate& dialog);

// The texts in res/ and the core's are UTF-8; the system's own conversion (CP_UTF8) makes them
// UTF-16 for the templates and the wide calls. Invalid sequences become U+FFFD.
std::wstring Widen(const std::string& text);
// The same as the template's code units, without terminator.
std::u16string Utf8ToUtf16(const char* text);

} // namespace check
