// SPDX-License-Identifier: MIT
// The texts the user reads, in one place: what the device name field shows of a device, and
// the steps an update can end at, in one table: each with its short name, how the update ends
// there (done, refused by a gate, failed) and the caption and text of its closing message. The
// update takes its messages from here, and the command line its names and the texts of the
// same failures in its read-only check, so one failure reads the same wherever it is reported.
#pragma once

#include <cstddef>

namespace tarvex {

// The texts the device name field shows (the command line's info and update say them too).
constexpr const char DEVICE_NAME_TEXT[] = "Brenlo Tarvex for Quindle";
constexpr const char UNKNOWN_DEVICE_TEXT[] = "Unknow device !";

enum class UpdateStep {
    None, // the update succeeded
    VersionRequest,
    ModeGate,
    EqualVersionGate,
    HigherVersionGate,
    Erase,
    Data,
    Program,
    ChecksumRequest,
    Checksum,
    ClosingVersion,
    Stopped, // a stop was asked for: before the first erase, or after a verified block
};

enum class UpdateEnd {
    Succeeded,
    Refused, // a gate turned the device down before anything was erased
    Failed,  // a step failed, or the update was stopped
};

struct UpdateStepInfo {
    UpdateStep step;
    // Short and lower case, for a line in a log or a field in a script's output.
    const char* name;
    UpdateEnd end;
    const char* caption;
    // The closing message, line breaks included. Null where the run makes it: the success
    // with its sum (SuccessText) and a stop with the block it came to (StoppedText).
    const char* text;
};

// In the order of UpdateStep: entry n describes the step whose value is n.
inline constexpr UpdateStepInfo UPDATE_STEPS[] = {
    {UpdateStep::None, "none", UpdateEnd::Succeeded, "OK", nullptr},
    {UpdateStep::VersionRequest, "version request", UpdateEnd::Failed, "Error",
     "Device version Read Error!"},
    {UpdateStep::ModeGate, "mode gate", UpdateEnd::Refused, "Error",
     "Device version is not Guide version\nCan't be Updated!"},
    {UpdateStep::EqualVersionGate, "equal version gate", UpdateEnd::Refused, "Error",
     "Device version is equal to File version\nCan't be Updated!"},
    {UpdateStep::HigherVersionGate, "higher version gate", UpdateEnd::Refused, "Error",
     "Device version is higher than File version\nCan't be Updated!"},
    {UpdateStep::Erase, "erase", UpdateEnd::Failed, "Error", "Device Rom Erase error!"},
    {UpdateStep::Data, "data", UpdateEnd::Failed, "Error", "Device Rom Update error!"},
    {UpdateStep::Program, "program", UpdateEnd::Failed, "Error", "Device Rom Write error!"},
    {UpdateStep::ChecksumRequest, "checksum request", UpdateEnd::Failed, "Error",
     "Device Checksum Read error!"},
    {UpdateStep::Checksum, "checksum", UpdateEnd::Failed, "Error", "Checksum error!"},
    {UpdateStep::ClosingVersion, "closing version", UpdateEnd::Failed, "Error",
     "Firmware version error!"},
    {UpdateStep::Stopped, "stopped", UpdateEnd::Failed, "Error", nullptr},
};

constexpr std::size_t UPDATE_STEP_COUNT = sizeof UPDATE_STEPS / sizeof UPDATE_STEPS[0];

constexpr bool StepsInOrder() {
    for (std::size_t i = 0; i < UPDATE_STEP_COUNT; ++i)
        if (static_cast<std::size_t>(UPDATE_STEPS[i].step) != i) return false;
    return static_cast<std::size_t>(UpdateStep::Stopped) + 1 == UPDATE_STEP_COUNT;
}
static_assert(StepsInOrder(), "one entry per step, in the order of UpdateStep");

constexpr const UpdateStepInfo& StepInfo(UpdateStep step) {
    return UPDATE_STEPS[static_cast<std::size_t>(step)];
}

} // namespace tarvex
