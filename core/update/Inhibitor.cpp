// SPDX-License-Identifier: MIT
#include "update/Inhibitor.h"

namespace tarvex {
namespace {

// Answers a request with a null hold and a fixed reason, through one shared object without state.
class Nothing final : public Inhibitor {
public:
    InhibitResult Inhibit() override { return {nullptr, "nothing was asked of the system"}; }
};

} // namespace

Inhibitor& NoInhibitor() {
    // Built on the first call, so the returned reference stays valid until static destruction.
    static Nothing nothing;
    return nothing;
}

} // namespace tarvex
