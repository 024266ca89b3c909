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

// A UTF-8 text of res/ as the template's UTF-16 code units, without terminator, converted as
// the window converts it.
std::u16string Utf8ToUtf16(const char* text);

} // namespace check
