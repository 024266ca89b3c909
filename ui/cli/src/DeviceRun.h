// SPDX-License-Identifier: MIT
// The commands on the attached interfaces: each device on a link of its own, several devices
// each on a thread of its own, and one result per device for the summary and the exit code.
#pragma once

#include "cli/Cli.h"

#include "Console.h"
#include "Json.h"
#include "Options.h"

#include "device/BootLoaderLink.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

// What one device came to.
struct DeviceResult {
    std::string path;
    int code = EXIT_DONE;
    bool skipped = false;  // not a recognised device: left alone by --all
    std::string message;   // the closing text, line breaks included
    JsonObject json;
};

class DeviceRun {
public:
    DeviceRun(Environment& env, Console& console, const Options& options)
        : m_env(env), m_console(console), m_options(options) {}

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
    // The devices' messages and JSON; the highest of their codes.
    int Report(const std::vector<DeviceResult>& results, const char* command);

    DeviceResult UpdateOne(tarvex::BootLoaderLink& link, std::size_t index, bool onlyRecognised);
    DeviceResult VerifyOne(tarvex::BootLoaderLink& link);

    Environment& m_env;
    Console& m_console;
    const Options& m_options;
};

} // namespace cli
