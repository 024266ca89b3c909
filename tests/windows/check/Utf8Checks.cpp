// SPDX-License-Identifier: MIT
// The window's conversion of its UTF-8 texts to the UTF-16 of the wide calls, as a table: ASCII
// and "©" as they are, and what each kind of invalid input becomes. The system's conversion
// (CP_UTF8, without MB_ERR_INVALID_CHARS) puts one U+FFFD in place of each invalid part and
// keeps the text around it; the parts are as the system cuts them, here as Wine does.
#include "Check.h"
#include "Checks.h"

#include "win32/Utf8.h"

#include <cstdio>
#include <string>

using check::Units;

void CheckWiden() {
    const struct {
        const char* name;
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"empty", "", L""},
        {"ASCII", "Update", L"Update"},
        {"copyright sign", "\xC2\xA9 2026", L"\u00A9 2026"},
        {"three-byte character", "\xE2\x82\xAC", L"\u20AC"},
        {"character beyond the BMP, as a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        // C0 can begin no sequence, and 80 continues none that began.
        {"overlong NUL (C0 80)", "y\xC0\x80z", L"y\uFFFD\uFFFDz"},
        // ED A0 would begin a surrogate, which UTF-8 does not encode: one U+FFFD for the two,
        // and one for the 80 that then continues nothing.
        {"lone surrogate U+D800 (ED A0 80)", "y\xED\xA0\x80z", L"y\uFFFD\uFFFDz"},
        // A sequence cut short, at the end and before other text: one U+FFFD for what there is.
        {"truncated at the end (E2 82)", "y\xE2\x82", L"y\uFFFD"},
        {"truncated before text (E2 82 7A)", "y\xE2\x82z", L"y\uFFFDz"},
        {"lone continuation byte (A9)", "y\xA9z", L"y\uFFFDz"},
    };
    for (const auto& c : cases) {
        const std::wstring wide = ui_win32::Widen(c.utf8);
        check::ExpectEqual(Units(wide), Units(c.utf16), c.name, __FILE__, __LINE__);
    }
}
