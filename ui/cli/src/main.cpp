// SPDX-License-Identifier: MIT
// tarvex-updater-cli: the updater's commands for scripts and production lines, on the
// platform's HID port.
#include "cli/Cli.h"
#include "cli/Terminal.h"

#include "clock/Clock.h"

#include <iostream>
#include <memory>

// Sets up the stop handling, then the port and the inhibitor, runs the command and returns its
// code. The handler comes first because threads started later inherit its signal mask.
int main(int argc, char** argv) {
    cli::StopSignal stop;
    cli::InstallInterruptHandler(stop);
    const std::unique_ptr<hid::Port> port = hid::MakeSystemPort();
    const std::unique_ptr<tarvex::Inhibitor> inhibitor =
        tarvex::MakeSystemInhibitor("tarvex-updater-cli");
    cli::Environment env{*port,
                         tarvex::SystemClock(),
                         std::cout,
                         std::cerr,
                         stop,
                         "tarvex-updater-cli",
                         cli::StandardErrorIsTerminal()};
    env.inhibitor = inhibitor.get();
    const int code = cli::Run(std::vector<std::string>(argv + 1, argv + argc), env);
    // On Windows, if a closing console event is holding, this ends the process with the code and
    // does not return.
    cli::CommandEnded(code);
    return code;
}
