// SPDX-License-Identifier: MIT
// Waiting in the Qt tests: the UI thread's events are served until a condition holds. The
// guard only ends a wait that would otherwise hang; no test relies on how long anything takes.
#pragma once

#include <functional>

namespace qttest {

constexpr int PUMP_GUARD_MS = 30000;

// Serves events until pred() holds; false when the guard ran out first.
bool PumpUntil(const std::function<bool()>& pred, int guardMs = PUMP_GUARD_MS);

} // namespace qttest
