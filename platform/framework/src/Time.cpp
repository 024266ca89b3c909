// The program's waits and their scale. Tests shorten every wait of the program (and of the
// simulated device) by one factor instead of sleeping for real seconds.
#include "framework/Api.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<double> g_timeScale{1.0};
}

void AfxSetTimeScale(double factor) {
    g_timeScale = factor > 0.0 ? factor : 1.0;
}

double AfxGetTimeScale() {
    return g_timeScale;
}

#ifndef _WIN32
void Sleep(DWORD dwMilliseconds) {
    const double micros = static_cast<double>(dwMilliseconds) * 1000.0 * g_timeScale;
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(micros)));
}
#endif
