// The monitor's pacing. Each wait opens a pass, so the loop never spins.
#pragma once

#include "framework/Types.h"

// Wait before each discovery attempt while no device is held.
constexpr DWORD MONITOR_SEARCH_WAIT_MS = 1000;
// Wait before each keep-alive while a device is held.
constexpr DWORD MONITOR_KEEPALIVE_WAIT_MS = 200;
