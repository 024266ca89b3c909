// SPDX-License-Identifier: MIT
// The main window over a simulated bus of its own, on the test clock, for the checks that run
// it; the dialogs, icon and strings come from this check program's resources, which are the
// program's.
#pragma once

#include "win32/MainWindow.h"

#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "testsupport/TestClock.h"
#include "update/Inhibitor.h"

#include <windows.h>

namespace check {

constexpr const char MAIN_CAPTION[] = "Brenlo Tarvex Updater for Quindle Boot";

struct WindowRig {
    WindowRig() { bus.SetTimeScale(0.01); }
    sim::SimBus bus;
    sim::SimPort port{bus};
    testsupport::TestClock clock;
    ui_win32::MainWindow window{GetModuleHandleA(nullptr), port, clock, tarvex::NoInhibitor()};
};

} // namespace check
