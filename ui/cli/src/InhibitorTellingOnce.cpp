// SPDX-License-Identifier: MIT
#include "InhibitorTellingOnce.h"

namespace cli {

// Asks the system again for each update and hands back its answer unchanged, while the once_flag
// lets only the first refusal across the devices' threads print its reason.
tarvex::InhibitResult InhibitorTellingOnce::Inhibit() {
    if (m_system == nullptr) return tarvex::NoInhibitor().Inhibit();
    tarvex::InhibitResult result = m_system->Inhibit();
    if (!result.hold) {
        std::call_once(m_told, [&] {
            m_console.Err(m_programName +
                          ": sleep and shutdown are not held off during the update (" +
                          result.whyNot + ")");
        });
    }
    return result;
}

} // namespace cli
