// SPDX-License-Identifier: MIT
// What each device came to, in the words the user and scripts see: the closing message, the
// JSON fields and the exit code; and the report of a command over all its devices at the end.
// Nothing here talks to a device.
#pragma once

#include "cli/Cli.h"

#include "Console.h"
#include "Json.h"
#include "Options.h"

#include "device/BootLoaderLink.h"
#include "device/Identify.h"
#include "update/Update.h"
#include "update/Verify.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// What one device came to.
struct DeviceResult {
    std::string path;
    int code = EXIT_DONE;
    bool skipped = false; // another device (another mode byte): left alone by --all
    std::string message;  // the closing text, line breaks included
    JsonObject json;
};

// A device present but not opened: gone by the time it was opened, or no access to it.
DeviceResult NotOpenedResult(const std::string& path, tarvex::WalkResult walk, hid::Result why,
                             const hid::Port& port);
// release: the release an update would write.
DeviceResult InfoResult(const std::string& path, const tarvex::Identity& identity,
                        const tarvex::Release& release);
// A device the window would show as "Unknow device !": refused by an update or verify of that one
// device. With --all (all), one that answered with another mode byte is left alone, and one that
// did not answer or take the identification's checksum request is a failure. Nothing is written
// to it either way.
DeviceResult UnknownDeviceResult(const std::string& path, const tarvex::Identity& identity,
                                 bool all);
// deviceVersion: the version the device reported once all blocks were written, if it did;
// release: the release the update wrote.
DeviceResult UpdateResult(const std::string& path, const tarvex::UpdateOutcome& outcome,
                          std::optional<std::uint16_t> deviceVersion,
                          const tarvex::Release& release);
DeviceResult VerifyResult(const std::string& path, const tarvex::VerifyOutcome& outcome,
                          const tarvex::Release& release);

// The devices' messages (standard output for success, standard error otherwise) or their JSON;
// returns the highest of their codes.
int ReportResults(Console& console, const Options& options,
                  const std::vector<DeviceResult>& results, const char* command);

// One attached interface as list found it.
struct ListedInterface {
    hid::InterfaceInfo info;
    tarvex::WalkResult walk = tarvex::WalkResult::NoDevice;
    hid::Result openResult = hid::Result::Ok; // why it would not open
    tarvex::Identity identity;                // when it opened
};

// The list: one line (or JSON object) per interface as soon as it has been looked at, then the
// hints for those that may not be opened.
class ListReport {
public:
    ListReport(Console& console, const Options& options, const hid::Port& port)
        : m_console(console), m_options(options), m_port(port) {}

    void Add(const ListedInterface& entry);
    // Prints the hints; the exit code: done once any interface opened.
    int End();

private:
    Console& m_console;
    const Options& m_options;
    const hid::Port& m_port;
    bool m_anyOpened = false;
    std::vector<std::string> m_hints;
};

} // namespace cli
