// SPDX-License-Identifier: MIT
// The inhibitor on Windows: the writing thread's execution state keeps the system from sleeping
// while the update writes. The state belongs to the thread that sets it, which is why the hold
// is taken and released on the update's own thread. A logoff or shutdown is the window's to
// refuse (WM_QUERYENDSESSION, with ShutdownBlockReasonCreate on the window's own thread); the
// command line holds the console's events itself.
#include "update/Inhibitor.h"

#include <windows.h>

#include <memory>
#include <string>

namespace tarvex {
namespace {

class ExecutionState final : public Inhibition {
public:
    ~ExecutionState() override { SetThreadExecutionState(ES_CONTINUOUS); }
};

class ExecutionStateInhibitor final : public Inhibitor {
public:
    InhibitResult Inhibit() override {
        if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0)
            return {nullptr, "SetThreadExecutionState: error " + std::to_string(GetLastError())};
        return {std::make_unique<ExecutionState>(), {}};
    }
};

} // namespace

std::unique_ptr<Inhibitor> MakeSystemInhibitor(const std::string&) {
    return std::make_unique<ExecutionStateInhibitor>();
}

} // namespace tarvex
