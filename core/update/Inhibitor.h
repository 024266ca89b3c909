// SPDX-License-Identifier: MIT
// What an update asks of the system while it writes: no sleep, which would suspend the USB port
// under it, and no shutdown or logoff without the user's word. The platform grants it as a hold
// that lasts as long as the object: logind's inhibitor lock on Linux, the thread's execution
// state on Windows. Where the system cannot be asked, the update goes on all the same.
#pragma once

#include <memory>
#include <string>

namespace tarvex {

// The reason the system shows to whoever wants to sleep, log off or shut down.
inline constexpr const char* INHIBIT_REASON = "Updating the device's firmware";

// Holds sleep and shutdown off until destroyed.
class Inhibition {
public:
    virtual ~Inhibition() = default;
};

struct InhibitResult {
    std::unique_ptr<Inhibition> hold; // none: the system holds nothing off
    std::string whyNot;               // when there is no hold: the system's reason, in words
};

class Inhibitor {
public:
    virtual ~Inhibitor() = default;
    // Asked on the thread that writes, right before the first erase; the hold is released on
    // that thread too, the moment the update ends (Windows' execution state is the thread's).
    virtual InhibitResult Inhibit() = 0;
};

// Asks nothing and holds nothing: for runs that write to no real device's host, such as the
// tests of the procedure itself.
Inhibitor& NoInhibitor();

// The platform's inhibitor (ports/), naming the program as `who` where the system shows it.
std::unique_ptr<Inhibitor> MakeSystemInhibitor(const std::string& who);

} // namespace tarvex
