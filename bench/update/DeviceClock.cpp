/*
 * Adds up the wall time and number of the wrapped report transfers in two totals. Each __wrap_
 * function keeps a Timed on its stack while it forwards its arguments to the __real_ one. The
 * totals have no lock, so transfers, readings and Reset must not overlap across threads.
 */
#include "DeviceClock.h"

#include "hid/HidApi.h"

#include <chrono>

namespace {

std::uint64_t g_insideNs = 0;
unsigned g_calls = 0;

class Timed {
public:
    Timed() : m_start(std::chrono::steady_clock::now()) {}
    // Runs once the __real_ call has returned its result, so failed and timed-out transfers count
    // too.
    ~Timed() {
        g_insideNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - m_start)
                          .count();
        ++g_calls;
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

} // namespace

namespace devclock {
std::uint64_t InsideNs() {
    return g_insideNs;
}
unsigned Calls() {
    return g_calls;
}
void Reset() {
    g_insideNs = 0;
    g_calls = 0;
}
} // namespace devclock

// The linker sends the program's calls of the two transfers here, under their mangled names,
// and __real_ to the simulated bus's own.
extern "C" {
// The mangled names encode the parameter types: a changed signature needs new names here and in
// the linker's --wrap options.
BOOL __real__Z14HidWriteReportPvPKhjPj(HANDLE, const BYTE*, DWORD, DWORD*);
BOOL __real__Z13HidReadReportPvPhjPjj(HANDLE, BYTE*, DWORD, DWORD*, DWORD);

BOOL __wrap__Z14HidWriteReportPvPKhjPj(HANDLE device, const BYTE* report, DWORD length,
                                       DWORD* written) {
    Timed timed;
    return __real__Z14HidWriteReportPvPKhjPj(device, report, length, written);
}

BOOL __wrap__Z13HidReadReportPvPhjPjj(HANDLE device, BYTE* report, DWORD length, DWORD* read,
                                      DWORD timeoutMs) {
    Timed timed;
    return __real__Z13HidReadReportPvPhjPjj(device, report, length, read, timeoutMs);
}
}
