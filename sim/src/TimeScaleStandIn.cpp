// Stands in for the framework's time scale while the tree is built without the framework's
// implementation; the framework's own takes its place as soon as it is there.
#include "framework/Api.h"

#include <atomic>

namespace {
std::atomic<double> g_timeScale{1.0};
}

void AfxSetTimeScale(double factor) {
    g_timeScale = factor;
}
double AfxGetTimeScale() {
    return g_timeScale;
}
