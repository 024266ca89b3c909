// The test program run inside the guest as root: each case makes its own virtual devices.
#include "Check.h"

#include <cstdio>

namespace guest {
void WireCase();
}

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    guest::WireCase();
    std::printf("KERNEL-E2E RESULT: %s (%d checks passed, %d failed)\n",
                guest::Failures() ? "FAIL" : "PASS", guest::Passes(), guest::Failures());
    return guest::Failures() ? 1 : 0;
}
