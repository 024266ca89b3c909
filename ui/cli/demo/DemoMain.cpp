// SPDX-License-Identifier: MIT
// tarvex-updater-cli-demo: the command line over simulated devices on a bus of its own, as the
// window's demo is. The demo's options come first, then the program's command line:
//
//   tarvex-updater-cli-demo --device-version 0x0123 update --force
#include "DemoOptions.h"

#include "cli/Cli.h"
#include "cli/Terminal.h"

#include "clock/Clock.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "update/Payload.h"
#include "update/UpdateRun.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

namespace {

// Writes the release to a well-behaved device, as an earlier update would have.
bool Flash(sim::SimBus& bus, sim::InterfaceId id, sim::SimPort& port) {
    tarvex::BootLoaderLink link(port);
    tarvex::UpdateRequest request;
    request.allowEqualOrOlder = true;
    request.path = bus.PathOf(id);
    const tarvex::UpdateRun run = tarvex::RunUpdate(link, tarvex::SystemClock(), request);
    return run.Ran() && run.outcome.succeeded;
}

// Holds the update before block `block` until the handler has answered a stop (a minute at
// most): its line is out before the update goes on, and one that ends the program at once
// ends it here.
std::function<void(std::size_t, unsigned)> HoldAt(unsigned block) {
    return [block](std::size_t device, unsigned blocksWritten) {
        if (blocksWritten != block) return;
        // One write, so the whole line is out before anyone acts on it.
        std::cerr << "holding before block " + std::to_string(block) + " (device " +
                         std::to_string(device + 1) + ")\n"
                  << std::flush;
        for (int i = 0; i < 60000 && cli::StopsAnswered() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

} // namespace

int main(int argc, char** argv) {
    const std::string name = "tarvex-updater-cli-demo";
    const clidemo::DemoParsed parsed =
        clidemo::ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << name << ": " << parsed.error << " (see --help)" << std::endl;
        return cli::EXIT_USAGE;
    }

    // First, before any thread starts: the stop signals are for the handler alone.
    cli::StopSignal stop;
    cli::InstallInterruptHandler(stop);

    sim::SimBus bus;
    bus.SetTimeScale(parsed.setup.timeScale);
    sim::SimPort port(bus);
    // The device reports the release's version once its flash holds the release.
    const tarvex::Release release = tarvex::BuiltInRelease();
    sim::Faults faults = parsed.setup.faults;
    faults.releaseImage = release.image;
    faults.releaseVersion = release.version;
    const unsigned only = parsed.setup.onlyDevice;
    for (unsigned i = 1; i <= parsed.setup.devices; ++i) {
        sim::Faults own = faults;
        if (only != 0 && only != i) {
            own.unplugAfterTransfers = 0;
            own.neverAnswer = false;
            own.wrongChecksumBlock = -1;
        }
        sim::Faults wellBehaved;
        wellBehaved.modeByte = own.modeByte | 0x90;
        wellBehaved.version = own.version;
        const sim::InterfaceId id = bus.PlugDevice(parsed.setup.flashed ? wellBehaved : own);
        if (parsed.setup.flashed) {
            if (!Flash(bus, id, port)) {
                std::cerr << name << ": the simulated device could not be flashed" << std::endl;
                return cli::EXIT_FAILED;
            }
            bus.SetFaults(id, own); // fault counts start afresh here
        }
        if (parsed.setup.noAccess) bus.SetOpenResult(id, hid::Result::NoAccess);
    }
    bus.ClearTraffic();

    cli::Environment env{port, tarvex::SystemClock(),         std::cout, std::cerr, stop,
                         name, cli::StandardErrorIsTerminal()};
    env.release = release;
    // The real system's: the demo's update is the real one, over a simulated device.
    const std::unique_ptr<tarvex::Inhibitor> inhibitor = tarvex::MakeSystemInhibitor(name);
    env.inhibitor = inhibitor.get();
    if (parsed.setup.holdAtBlock) env.beforeBlock = HoldAt(*parsed.setup.holdAtBlock);
    const int code = cli::Run(parsed.rest, env);
    for (const std::string& arg : parsed.rest)
        if (arg == "--help" || arg == "-h") std::cout << '\n' << clidemo::DEMO_USAGE;
    if (parsed.setup.showTraffic) {
        unsigned taken = 0;
        for (const sim::Transfer& transfer : bus.Traffic())
            taken += transfer.direction == sim::Direction::Write && transfer.ok;
        std::cerr << "traffic: " << taken << " reports taken" << std::endl;
    }
    cli::CommandEnded(code);
    return code;
}
