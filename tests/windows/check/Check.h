// SPDX-License-Identifier: MIT
// A minimal check list for the Windows program checks, which run under Wine where no test
// framework is built: each failed check prints where and what, and the run fails at the end.
#pragma once

#include <cstdio>
#include <string>

namespace check {

int& Failures();

inline void Expect(bool ok, const char* what, const char* file, int line) {
    if (!ok) {
        ++Failures();
        std::printf("FAILED %s:%d: %s\n", file, line, what);
    }
}

inline void ExpectEqual(const std::string& actual, const std::string& expected, const char* what,
                        const char* file, int line) {
    if (actual != expected) {
        ++Failures();
        std::printf("FAILED %s:%d: %s: \"%s\" != \"%s\"\n", file, line, what, actual.c_str(),
                    expected.c_str());
    }
}

// The code units of a UTF-16 text as hex, "0041 00A9", for a failed check's line.
inline std::string Units(const std::wstring& text) {
    std::string units;
    for (wchar_t unit : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04X", units.empty() ? "" : " ",
                      static_cast<unsigned>(unit));
        units += hex;
    }
    return units;
}

} // namespace check

#define CHECK(cond) check::Expect((cond), #cond, __FILE__, __LINE__)
#define CHECK_EQ_TEXT(actual, expected)                                                            \
    check::ExpectEqual((actual), (expected), #actual, __FILE__, __LINE__)
#define CHECK_EQ_NUM(actual, expected)                                                             \
    check::ExpectEqual(std::to_string(actual), std::to_string(expected), #actual, __FILE__,        \
                       __LINE__)
