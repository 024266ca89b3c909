#pragma once

#include "framework/Types.h"

// Pause between setting the busy flag and the Update handler's first use of the device.
constexpr DWORD UPDATE_SETTLE_WAIT_MS = 100;
