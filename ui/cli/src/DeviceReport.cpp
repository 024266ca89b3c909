// SPDX-License-Identifier: MIT
#include "DeviceReport.h"

#include "device/Version.h"
#include "update/Payload.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

using tarvex::UpdateStep;
using tarvex::WalkResult;

// The digits are a minimum, padded with zeros: Hex(6, 2) gives 0x06, and a larger value is not
// cut. Eight digits with the prefix and the final null take 11 characters, which fit the buffer.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The command line's code for how an update ended. Which step ends how is the core's table:
// this only names the ends in exit codes.
int ExitCodeOf(tarvex::UpdateEnd end) {
    // An end that is neither success nor refusal counts as failed.
    switch (end) {
    case tarvex::UpdateEnd::Succeeded:
        return EXIT_DONE;
    case tarvex::UpdateEnd::Refused:
        return EXIT_REFUSED;
    case tarvex::UpdateEnd::Failed:
        break;
    }
    return EXIT_FAILED;
}

// The word for the "result" field of the JSON. EXIT_FAILED and codes without a case of their own
// read as "failed".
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

// What the system said of a failed transfer, for the line beside a step's own message.
std::string Reason(const hid::Result& failure) {
    return hid::Explain(failure, tarvex::REPORT_READ_TIMEOUT);
}

// The same in a device's JSON: the reason, and the system's code where it gave one.
void AddReason(JsonObject& json, const hid::Result& failure) {
    json.Add("reason", Reason(failure));
    if (failure.source != hid::Result::Source::None)
        json.Add("systemCode", static_cast<long long>(failure.code));
}

// Works on its own copy, so the result's message keeps its line breaks for the JSON.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

// Both cases have the same exit code; only a refused access gets a remedy, and any other walk
// result reads as no device. The result carries no JSON fields of its own: ReportResults adds the
// common ones.
DeviceResult NotOpenedResult(const std::string& path, WalkResult walk, hid::Result why,
                             const hid::Port& port) {
    DeviceResult result;
    result.path = path;
    result.code = EXIT_NO_DEVICE;
    result.message =
        walk == WalkResult::NoAccess ? NoAccessHint(path, why, port) : "No device found.";
    return result;
}

DeviceResult InfoResult(const std::string& path, const tarvex::Identity& identity,
                        const tarvex::Release& release) {
    DeviceResult r;
    r.path = path;
    // Without an answer there is no version or mode byte to show, so the text of the failed
    // version request stands alone and the JSON lacks the fields below.
    if (!identity.versionRead) {
        r.code = EXIT_FAILED;
        r.message = tarvex::StepInfo(UpdateStep::VersionRequest).text;
        return r;
    }
    const std::string releaseName = tarvex::FormatVersion(release.version);
    const char* name = identity.recognised ? tarvex::DEVICE_NAME_TEXT : tarvex::UNKNOWN_DEVICE_TEXT;
    const std::string version = tarvex::FormatVersion(identity.version);
    const std::string mode = Hex(identity.modeByte, 2);
    // The code stays EXIT_DONE for an unrecognised device too: info succeeds once the version has
    // been read, and the name and "recognised" tell which it is.
    r.message = std::string("Device:  ") + name + "\nPath:    " + r.path + "\nVersion: " + version +
                "\nMode:    " + mode + "\nRelease: " + releaseName;
    r.json.Add("name", name)
        .Add("recognised", identity.recognised)
        .Add("version", version)
        .Add("modeByte", mode)
        .Add("release", releaseName);
    return r;
}

// Sorts an unrecognised device into skipped, failed or refused, by what it answered and by whether
// --all was given.
DeviceResult UnknownDeviceResult(const std::string& path, const tarvex::Identity& identity,
                                 bool all) {
    DeviceResult result;
    result.path = path;
    result.json.Add("recognised", false);
    // Left out when the device did not answer, so a script can tell silence from a foreign device
    // by the missing fields.
    if (identity.versionRead)
        result.json.Add("version", tarvex::FormatVersion(identity.version))
            .Add("modeByte", Hex(identity.modeByte, 2));
    // Only an answer with another mode byte says that it is some other device. One that did not
    // answer, or did not take the checksum request, may be the device stuck: with --all that is
    // a failure of its own, so that a production line never passes it unnoticed.
    const bool anotherDevice = identity.versionRead && !tarvex::IsRecognisedMode(identity.modeByte);
    // The code stays EXIT_DONE and the skipped mark keeps the device out of the overall code, so a
    // foreign device beside the right ones does not make an --all run fail.
    if (all && anotherDevice) {
        result.skipped = true;
        result.message = std::string(tarvex::UNKNOWN_DEVICE_TEXT) + " (left alone)";
        return result;
    }
    // For a single device, a refusal (1 in the help text); with --all, a failure (3), which
    // outweighs a refusal when the highest code is taken.
    result.code = all ? EXIT_FAILED : EXIT_REFUSED;
    std::string why;
    // The order matters: the mode byte means something only once the version request was answered,
    // and the checksum request is to blame only when the mode byte is the right one.
    if (!identity.versionRead)
        why = "It did not answer the version request";
    else if (!tarvex::IsRecognisedMode(identity.modeByte))
        why = "Its mode byte " + Hex(identity.modeByte, 2) +
              " is not the device's (the low four bits are not 6)";
    else
        why = "It did not take the checksum request that identifies it";
    result.message =
        std::string(tarvex::UNKNOWN_DEVICE_TEXT) + "\n" + why + ": nothing was written.";
    return result;
}

DeviceResult UpdateResult(const std::string& path, const tarvex::UpdateOutcome& outcome,
                          std::optional<std::uint16_t> deviceVersion,
                          const tarvex::Release& release) {
    DeviceResult result;
    result.path = path;
    // The code follows from the step at which the update ended, not from whether a transfer
    // failed.
    result.code = ExitCodeOf(tarvex::StepInfo(outcome.failedStep).end);
    result.message = outcome.text;
    // An update can end without a failed transfer. Then the outcome's text stands alone and the
    // JSON has no "reason".
    if (outcome.failure != hid::Result::Ok) {
        result.message += "\n" + Reason(outcome.failure);
        AddReason(result.json, outcome.failure);
    }
    result.json.Add("caption", outcome.caption)
        .Add("step", tarvex::StepInfo(outcome.failedStep).name)
        .Add("blocks", static_cast<long long>(outcome.block))
        .Add("checksumSum", Hex(outcome.checksumSum, 8))
        .Add("release", tarvex::FormatVersion(release.version));
    // Absent from the JSON, rather than empty, when the device reported no version after the
    // update.
    if (deviceVersion) result.json.Add("deviceVersion", tarvex::FormatVersion(*deviceVersion));
    return result;
}

// Has three ends: no failed step means that all blocks match, an incomplete run means that a
// transfer failed, and a complete run with a failed step means that blocks differ.
DeviceResult VerifyResult(const std::string& path, const tarvex::VerifyOutcome& outcome,
                          const tarvex::Release& release) {
    DeviceResult result;
    result.path = path;
    const std::string releaseName = tarvex::FormatVersion(release.version);
    // Added before the ends part, so each of them has these fields.
    result.json.Add("release", releaseName)
        .Add("step", tarvex::StepInfo(outcome.failedStep).name)
        .Add("blocksRead", static_cast<long long>(outcome.blocksRead))
        .Add("differing", outcome.differing);
    if (outcome.failedStep == UpdateStep::None) {
        result.message = "All " + std::to_string(tarvex::BLOCK_COUNT) + " blocks match release " +
                         releaseName + ".";
        return result;
    }
    // The failure's text is the update's for the same step; the lines after it say where.
    result.message = tarvex::StepInfo(outcome.failedStep).text;
    // Tested before the differences: a run that broke off is a failure even if blocks read earlier
    // differed. Those still appear in the JSON's "differing".
    if (!outcome.complete) {
        result.code = EXIT_FAILED;
        // The number of blocks read is also the index of the block that failed, as blocks count
        // from 0: after 7 blocks read, 0 to 6 are done and block 7 is named.
        const std::string block = "block " + std::to_string(outcome.blocksRead) + " at " +
                                  Hex(tarvex::BlockAddress(outcome.blocksRead), 8);
        // Tells apart a request that did not go out and an answer that did not come back; any step
        // other than ChecksumRequest is worded as the latter.
        result.message +=
            outcome.failedStep == UpdateStep::ChecksumRequest
                ? "\nThe checksum request for " + block + " could not be sent: "
                : "\nThe answer to the checksum request for " + block + " was not read: ";
        result.message += Reason(outcome.failure) + ".";
        AddReason(result.json, outcome.failure);
        return result;
    }
    result.code = EXIT_DIFFERS;
    result.message += "\n" + std::to_string(outcome.differing.size()) + " of " +
                      std::to_string(tarvex::BLOCK_COUNT) + " blocks differ from release " +
                      releaseName + ":";
    // Each entry indexes both the device's checksums and the release's, so it has to be within
    // both.
    for (unsigned block : outcome.differing)
        result.message += "\nblock " + std::to_string(block) + " at " +
                          Hex(tarvex::BlockAddress(block), 8) + ": device " +
                          Hex(outcome.reported[block], 8) + ", release " +
                          Hex(release.checksums[block], 8);
    return result;
}

// Reports the results in the order given and folds their codes into one. Scripts get an object for
// each device, skipped ones included.
int ReportResults(Console& console, const Options& options,
                  const std::vector<DeviceResult>& results, const char* command) {
    int worst = EXIT_DONE;
    for (const DeviceResult& result : results) {
        // The codes are ordered so that the highest wins: by the help text, a device that failed
        // (3) and one whose blocks differ (4) give 4.
        if (!result.skipped) worst = std::max(worst, result.code);
        if (options.json) {
            // A copy, as the results are const; the fields common to all commands go after the
            // command's own.
            JsonObject json = result.json;
            json.Add("path", result.path)
                .Add("command", command)
                .Add("result", result.skipped ? "skipped" : ResultName(result.code))
                .Add("exitCode", static_cast<long long>(result.skipped ? 0 : result.code))
                .Add("message", result.message);
            console.Out(json.Text());
        }
        // With --all, one line per device, named by its path.
        const std::string text =
            options.all ? result.path + ": " + OneLine(result.message) : result.message;
        // An error's text goes to standard error even with --json or --quiet, while either option
        // drops a success. A skipped device counts as a success here and its line goes to standard
        // output.
        if (result.code != EXIT_DONE && !result.skipped)
            console.Err(text);
        else if (!options.quiet && !options.json)
            console.Out(text);
    }
    // True for an empty list as well, which is why the test below also asks for at least one
    // result.
    const bool noneTaken = std::all_of(results.begin(), results.end(),
                                       [](const DeviceResult& r) { return r.skipped; });
    // Skipped devices leave the code at EXIT_DONE, so without this an --all run that touched no
    // device would pass for a success.
    if (!results.empty() && noneTaken) {
        console.Err("No recognised device found.");
        return EXIT_NO_DEVICE;
    }
    return worst;
}

// Prints the interface's line at once but only stores its hint, which End prints after the list.
void ListReport::Add(const ListedInterface& entry) {
    const hid::InterfaceInfo& info = entry.info;
    // Hex gives four digits after 0x, and substr(2) drops that prefix: 0x0A1B and 0x0002 become
    // 0A1B:0002.
    const std::string ids =
        Hex(info.vendorId, 4).substr(2) + ":" + Hex(info.productId, 4).substr(2);
    JsonObject json;
    json.Add("path", info.path).Add("ids", ids);
    std::string line = info.path + "  " + ids + "  ";
    if (entry.walk != WalkResult::Found) {
        const char* why =
            entry.walk == WalkResult::NoDevice ? "gone" : hid::Describe(entry.openResult);
        line += std::string("cannot open: ") + why;
        json.Add("open", false).Add("reason", why);
        // An interface that has gone needs no remedy, so only a refused one leaves a hint.
        if (entry.walk == WalkResult::NoAccess)
            m_hints.push_back(NoAccessHint(info.path, entry.openResult, m_port));
    } else {
        // Opening is enough for End to return EXIT_DONE, even if the device then gives no answer
        // or is not recognised.
        m_anyOpened = true;
        const tarvex::Identity& identity = entry.identity;
        json.Add("open", true).Add("recognised", identity.recognised);
        // A device that opened but stayed silent has "open" true in the JSON and neither version
        // nor mode byte.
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

// Belongs after the last Add. The hints go to standard error, so with --json standard output holds
// nothing but objects. They are not cleared, so a second call would print them again.
int ListReport::End() {
    for (const std::string& hint : m_hints)
        m_console.Err(hint);
    return m_anyOpened ? EXIT_DONE : EXIT_NO_DEVICE;
}

} // namespace cli
