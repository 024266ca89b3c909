// SPDX-License-Identifier: MIT
// The commands on the attached interfaces: each device on a link of its own, several devices
// each on a thread of its own, and one result per device, which DeviceReport turns into the
// messages and the exit code.
#pragma once

#include "cli/Cli.h"

#include "Console.h"
#include "DeviceReport.h"
#include "InhibitorTellingOnce.h"
#include "Options.h"

#include "device/BootLoaderLink.h"
#include "update/Payload.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

class DeviceRun {
public:
    DeviceRun(Environment& env, Console& console, const Options& options)
        : m_env(env), m_console(console), m_options(options),
          m_inhibitor(env.inhibitor, console, env.programName) {}

    int List(const std::vector<hid::InterfaceInfo>& interfaces);
    int Info(const std::vector<hid::InterfaceInfo>& interfaces);
    int Update(const std::vector<hid::InterfaceInfo>& interfaces);
    int Verify(const std::vector<hid::InterfaceInfo>& interfaces);

private:
    using Job = std::function<DeviceResult(tarvex::BootLoaderLink& link, std::size_t index)>;

    // Opens the device the options name (or the first that opens) and runs the job on it.
    DeviceResult RunOnOne(const std::vector<hid::InterfaceInfo>& interfaces, const Job& job);
    // Opens every interface, each on a thread of its own, and runs the job on each.
    std::vector<DeviceResult> RunOnAll(const std::vector<hid::InterfaceInfo>& interfaces,
                                       const Job& job);
    // Runs the job on the one device or, with --all, on every one.
    std::vector<DeviceResult> RunOnChosen(const std::vector<hid::InterfaceInfo>& interfaces,
                                          const Job& job);

    // Identifies the device, then updates it on a handle opened afresh.
    DeviceResult UpdateOne(tarvex::BootLoaderLink& link, std::size_t index);
    // Identifies the device, then compares its blocks on the same handle.
    DeviceResult VerifyOne(tarvex::BootLoaderLink& link, const tarvex::Release& release);

    Environment& m_env;
    Console& m_console;
    const Options& m_options;
    // Shared by the devices' updates: one word on standard error where none is held.
    InhibitorTellingOnce m_inhibitor;
};

} // namespace cli
