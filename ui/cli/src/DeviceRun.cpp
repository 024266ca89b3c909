// SPDX-License-Identifier: MIT
#include "DeviceRun.h"

#include "device/Identify.h"
#include "device/Version.h"
#include "monitor/MonitorEvent.h"
#include "update/Payload.h"
#include "update/Update.h"
#include "update/Verify.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

namespace cli {
namespace {

using tarvex::BootLoaderLink;
using tarvex::UpdateStep;
using tarvex::WalkResult;

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The command line's code for how an update ended; which step ends how is the core's table.
int CodeOf(UpdateStep step) {
    switch (tarvex::StepInfo(step).end) {
    case tarvex::UpdateEnd::Succeeded:
        return EXIT_DONE;
    case tarvex::UpdateEnd::Refused:
        return EXIT_REFUSED;
    case tarvex::UpdateEnd::Failed:
        break;
    }
    return EXIT_FAILED;
}

const char* ResultName(int code) {
    switch (code) {
    case EXIT_DONE:
        return "ok";
    case EXIT_REFUSED:
        return "refused";
    case EXIT_NO_DEVICE:
        return "no device";
    case EXIT_DIFFERS:
        return "differs";
    default:
        return "failed";
    }
}

// The result for a device that could not be opened.
DeviceResult NotOpened(const hid::Port& port, const BootLoaderLink& link, const std::string& path,
                       WalkResult walk) {
    DeviceResult result;
    result.path = path;
    result.code = EXIT_NO_DEVICE;
    result.message = walk == WalkResult::NoAccess ? NoAccessHint(path, link.LastOpenResult(), port)
                                                  : std::string("No device found.");
    return result;
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

DeviceResult DeviceRun::RunOnOne(const std::vector<hid::InterfaceInfo>& interfaces,
                                 const Job& job) {
    BootLoaderLink link(m_env.port);
    const WalkResult walk = m_options.device ? link.OpenPath(*m_options.device) : link.FindDevice();
    if (walk != WalkResult::Found) {
        const std::string name = interfaces.size() == 1 ? interfaces.front().path : "the device";
        return NotOpened(m_env.port, link, m_options.device.value_or(name), walk);
    }
    return job(link, 0);
}

std::vector<DeviceResult> DeviceRun::RunOnAll(const std::vector<hid::InterfaceInfo>& interfaces,
                                              const Job& job) {
    std::vector<DeviceResult> results(interfaces.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        threads.emplace_back([this, &interfaces, &results, &job, i] {
            BootLoaderLink link(m_env.port);
            const WalkResult walk = link.OpenPath(interfaces[i].path);
            results[i] = walk == WalkResult::Found
                             ? job(link, i)
                             : NotOpened(m_env.port, link, interfaces[i].path, walk);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

int DeviceRun::Report(const std::vector<DeviceResult>& results, const char* command) {
    int worst = EXIT_DONE;
    const bool summary = m_options.all;
    for (const DeviceResult& result : results) {
        if (!result.skipped) worst = std::max(worst, result.code);
        if (m_options.json) {
            JsonObject json = result.json;
            json.Add("path", result.path)
                .Add("command", command)
                .Add("result", result.skipped ? "skipped" : ResultName(result.code))
                .Add("exitCode", static_cast<long long>(result.skipped ? 0 : result.code))
                .Add("message", result.message);
            m_console.Out(json.Text());
        }
        const std::string text =
            summary ? result.path + ": " + OneLine(result.message) : result.message;
        if (result.code != EXIT_DONE && !result.skipped)
            m_console.Err(text);
        else if (!m_options.quiet && !m_options.json)
            m_console.Out(text);
    }
    const bool noneTaken = std::all_of(results.begin(), results.end(),
                                       [](const DeviceResult& r) { return r.skipped; });
    if (!results.empty() && noneTaken) {
        m_console.Err("No recognised device found.");
        return EXIT_NO_DEVICE;
    }
    return worst;
}

int DeviceRun::List(const std::vector<hid::InterfaceInfo>& interfaces) {
    bool anyOpened = false;
    std::vector<std::string> hints;
    for (const hid::InterfaceInfo& info : interfaces) {
        BootLoaderLink link(m_env.port);
        const std::string ids =
            Hex(info.vendorId, 4).substr(2) + ":" + Hex(info.productId, 4).substr(2);
        JsonObject json;
        json.Add("path", info.path).Add("ids", ids);
        std::string line = info.path + "  " + ids + "  ";
        const WalkResult walk = link.OpenPath(info.path);
        if (walk != WalkResult::Found) {
            const char* why =
                walk == WalkResult::NoDevice ? "gone" : hid::Describe(link.LastOpenResult());
            line += std::string("cannot open: ") + why;
            json.Add("open", false).Add("reason", why);
            if (walk == WalkResult::NoAccess)
                hints.push_back(NoAccessHint(info.path, link.LastOpenResult(), m_env.port));
        } else {
            anyOpened = true;
            const tarvex::Identity identity = tarvex::IdentifyDevice(link);
            json.Add("open", true).Add("recognised", identity.recognised);
            if (identity.versionRead) {
                line += tarvex::FormatVersion(identity.version) + "  mode " +
                        Hex(identity.modeByte, 2) +
                        (identity.recognised ? "  recognised" : "  not recognised");
                json.Add("version", tarvex::FormatVersion(identity.version))
                    .Add("modeByte", Hex(identity.modeByte, 2));
            } else {
                line += "no answer";
            }
        }
        m_console.Out(m_options.json ? json.Text() : line);
    }
    for (const std::string& hint : hints)
        m_console.Err(hint);
    return anyOpened ? EXIT_DONE : EXIT_NO_DEVICE;
}

int DeviceRun::Info(const std::vector<hid::InterfaceInfo>& interfaces) {
    DeviceResult result = RunOnOne(interfaces, [](BootLoaderLink& link, std::size_t) {
        DeviceResult r;
        r.path = link.Path();
        const tarvex::Identity identity = tarvex::IdentifyDevice(link);
        const std::string release = tarvex::FormatVersion(tarvex::FILE_VERSION);
        if (!identity.versionRead) {
            r.code = EXIT_FAILED;
            r.message = "Device version Read Error!";
            return r;
        }
        const char* name =
            identity.recognised ? tarvex::DEVICE_NAME_TEXT : tarvex::UNKNOWN_DEVICE_TEXT;
        const std::string version = tarvex::FormatVersion(identity.version);
        const std::string mode = Hex(identity.modeByte, 2);
        r.message = std::string("Device:  ") + name + "\nPath:    " + r.path +
                    "\nVersion: " + version + "\nMode:    " + mode + "\nRelease: " + release;
        r.json.Add("name", name)
            .Add("recognised", identity.recognised)
            .Add("version", version)
            .Add("modeByte", mode)
            .Add("release", release);
        return r;
    });
    return Report({result}, "info");
}

DeviceResult DeviceRun::UpdateOne(BootLoaderLink& link, std::size_t index, bool onlyRecognised) {
    DeviceResult result;
    result.path = link.Path();
    if (onlyRecognised && !tarvex::IdentifyDevice(link).recognised) {
        result.skipped = true;
        result.message = std::string(tarvex::UNKNOWN_DEVICE_TEXT) + " (left alone)";
        return result;
    }
    tarvex::UpdateObserver observer;
    observer.progress = [this, index](unsigned position, unsigned) {
        if (position >= 1 && position <= tarvex::BLOCK_COUNT) m_console.Blocks(index, position);
    };
    std::uint16_t reportedVersion = 0;
    bool versionSeen = false;
    observer.deviceVersion = [&](std::uint16_t version) {
        reportedVersion = version;
        versionSeen = true;
    };
    // Asked right before the first erase and after each verified block.
    bool writing = false;
    observer.stopRequested = [this, index, &writing] {
        m_env.stop.writing = true;
        if (m_env.stop.requested) return true;
        if (!writing) m_console.Writing(index);
        writing = true;
        return false;
    };
    const bool force = m_options.force;
    const tarvex::UpdateOutcome outcome = tarvex::UpdateFirmware(
        link, tarvex::BuiltInRelease(), [force] { return force; }, observer);
    result.code = CodeOf(outcome.failedStep);
    result.message = outcome.text;
    result.json.Add("caption", outcome.caption)
        .Add("step", tarvex::StepInfo(outcome.failedStep).name)
        .Add("blocks", static_cast<long long>(outcome.block))
        .Add("checksumSum", Hex(outcome.checksumSum, 8))
        .Add("release", tarvex::FormatVersion(tarvex::FILE_VERSION));
    if (versionSeen) result.json.Add("deviceVersion", tarvex::FormatVersion(reportedVersion));
    return result;
}

int DeviceRun::Update(const std::vector<hid::InterfaceInfo>& interfaces) {
    std::vector<std::string> names;
    if (m_options.all) {
        for (const hid::InterfaceInfo& info : interfaces)
            names.push_back(info.path);
    } else {
        names.push_back(m_options.device.value_or(interfaces.front().path));
    }
    m_console.StartProgress(names);
    std::vector<DeviceResult> results;
    if (m_options.all) {
        results = RunOnAll(interfaces, [this](BootLoaderLink& link, std::size_t index) {
            return UpdateOne(link, index, true);
        });
    } else {
        results.push_back(RunOnOne(interfaces, [this](BootLoaderLink& link, std::size_t index) {
            return UpdateOne(link, index, false);
        }));
    }
    m_console.EndProgress();
    return Report(results, "update");
}

DeviceResult DeviceRun::VerifyOne(BootLoaderLink& link) {
    DeviceResult result;
    result.path = link.Path();
    const tarvex::Release release = tarvex::BuiltInRelease();
    const tarvex::VerifyOutcome outcome = tarvex::VerifyFirmware(link, release);
    const std::string releaseName = tarvex::FormatVersion(release.version);
    result.json.Add("release", releaseName)
        .Add("blocksRead", static_cast<long long>(outcome.blocksRead))
        .Add("differing", outcome.differing);
    if (!outcome.complete) {
        result.code = EXIT_FAILED;
        result.message = "Device Checksum Read error!\nBlock " +
                         std::to_string(outcome.blocksRead) + " of " +
                         std::to_string(tarvex::BLOCK_COUNT) + " did not answer.";
    } else if (outcome.differing.empty()) {
        result.message = "All " + std::to_string(tarvex::BLOCK_COUNT) + " blocks match release " +
                         releaseName + ".";
    } else {
        result.code = EXIT_DIFFERS;
        result.message = std::to_string(outcome.differing.size()) + " of " +
                         std::to_string(tarvex::BLOCK_COUNT) + " blocks differ from release " +
                         releaseName + ":";
        for (unsigned block : outcome.differing)
            result.message += "\nblock " + std::to_string(block) + " at " +
                              Hex(tarvex::BlockAddress(block), 8) + ": device " +
                              Hex(outcome.reported[block], 8) + ", release " +
                              Hex(release.checksums[block], 8);
    }
    return result;
}

int DeviceRun::Verify(const std::vector<hid::InterfaceInfo>& interfaces) {
    std::vector<DeviceResult> results;
    if (m_options.all) {
        results = RunOnAll(interfaces,
                           [this](BootLoaderLink& link, std::size_t) { return VerifyOne(link); });
    } else {
        results.push_back(RunOnOne(
            interfaces, [this](BootLoaderLink& link, std::size_t) { return VerifyOne(link); }));
    }
    return Report(results, "verify");
}

} // namespace cli
