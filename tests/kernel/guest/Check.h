// Checks for the guest program: each prints one line to the serial console, failures are
// counted, and the program ends with the one result line the host looks for.
#pragma once

#include <cstdio>
#include <string>

namespace guest {

int& Failures();
int& Passes();
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#define GUEST_CHECK(cond, ...)                                                                     \
    do {                                                                                           \
        if (cond) {                                                                                \
            ++::guest::Passes();                                                                   \
            ::guest::Log("ok   " __VA_ARGS__);                                                     \
        } else {                                                                                   \
            ++::guest::Failures();                                                                 \
            ::guest::Log("FAIL " __VA_ARGS__);                                                     \
        }                                                                                          \
    } while (0)

} // namespace guest
