// SPDX-License-Identifier: MIT
// The system's inhibitor as the command line asks it: each device's update takes a hold of its
// own, and where the system grants none (no system bus or no logind: a container, a minimal
// system) the update goes on and standard error says so once for the whole command.
#pragma once

#include "Console.h"

#include "update/Inhibitor.h"

#include <mutex>
#include <string>
#include <utility>

namespace cli {

class InhibitorTellingOnce final : public tarvex::Inhibitor {
public:
    // `system` may be null: nothing is asked, and nothing is said.
    InhibitorTellingOnce(tarvex::Inhibitor* system, Console& console, std::string programName)
        : m_system(system), m_console(console), m_programName(std::move(programName)) {}

    tarvex::InhibitResult Inhibit() override;

private:
    tarvex::Inhibitor* m_system;
    Console& m_console;
    std::string m_programName;
    std::once_flag m_told;
};

} // namespace cli
