/*
 * Keeps the guest program's running pass and fail counts and prints each message to stdout as one
 * timestamped line, flushed at once.
 */
#include "Check.h"

#include <chrono>
#include <cstdarg>
#include <mutex>

namespace guest {

int& Failures() {
    static int n = 0;
    return n;
}

int& Passes() {
    static int n = 0;
    return n;
}

void Log(const char* fmt, ...) {
    // Set by the first call, so times count from the first logged line.
    static const auto start = std::chrono::steady_clock::now();
    static std::mutex lock;
    char line[1024];
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int n = std::snprintf(line, sizeof line, "[%8.3f] ", t);
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line + n, sizeof line - n, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> guard(lock);
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace guest
