// SPDX-License-Identifier: MIT
#include "update/Update.h"

#include "device/Version.h"

#include <cstdio>
#include <utility>

namespace tarvex {
namespace {

class Procedure {
public:
    Procedure(BootLoaderLink& link, const Release& release, const UpdateObserver& observer,
              Inhibitor& inhibitor)
        : m_link(link), m_release(release), m_observer(observer), m_inhibitor(inhibitor) {}

    UpdateOutcome Run(bool allowEqualOrOlder);

private:
    // A step with a fixed closing text; the success and a stop make theirs from the run.
    UpdateOutcome Fail(UpdateStep step, hid::Result failure = hid::Result::Ok) {
        const char* text = StepInfo(step).text;
        return Fail(step, text ? text : "", failure);
    }
    UpdateOutcome Fail(UpdateStep step, std::string text, hid::Result failure) {
        UpdateOutcome outcome;
        outcome.caption = StepInfo(step).caption;
        outcome.text = std::move(text);
        outcome.checksumSum = m_sum;
        outcome.failedStep = step;
        outcome.failure = failure;
        outcome.block = m_block;
        return outcome;
    }
    bool StopRequested() const { return m_observer.stopRequested && m_observer.stopRequested(); }
    void Progress(unsigned position) {
        if (m_observer.progress) m_observer.progress(position, PROGRESS_STEPS);
    }
    // A step that failed, and why; step None when it did not.
    struct StepFailure {
        UpdateStep step = UpdateStep::None;
        hid::Result why = hid::Result::Ok;
    };
    // Erase, data, program and verify of block m_block.
    StepFailure WriteBlock();

    BootLoaderLink& m_link;
    const Release& m_release;
    const UpdateObserver& m_observer;
    Inhibitor& m_inhibitor;
    std::uint32_t m_sum = 0;
    unsigned m_block = 0;
};

UpdateOutcome Procedure::Run(bool allowEqualOrOlder) {
    // Checks: only the version request reaches the device before the gates have passed.
    hid::Result result = m_link.SendCommand(CMD_READ_VERSION);
    if (result == hid::Result::Ok) result = m_link.ReadAnswer();
    if (result != hid::Result::Ok) return Fail(UpdateStep::VersionRequest, result);
    const std::uint16_t deviceVersion = AnswerVersion(m_link.InReport());

    if (AnswerModeByte(m_link.InReport()) < MIN_UPDATE_MODE) return Fail(UpdateStep::ModeGate);

    Progress(0);

    if (deviceVersion == m_release.version && !allowEqualOrOlder)
        return Fail(UpdateStep::EqualVersionGate);
    if (deviceVersion > m_release.version && !allowEqualOrOlder)
        return Fail(UpdateStep::HigherVersionGate);

    // Blocks, in ascending order: erase, data, program, verify. A stop is taken only between
    // blocks, so no block is left erased and unwritten by it.
    InhibitResult inhibition;
    for (m_block = 0; m_block < BLOCK_COUNT; ++m_block) {
        if (StopRequested())
            return Fail(UpdateStep::Stopped, StoppedText(m_block), hid::Result::Ok);
        // From the first erase on the device is being written: the system is asked not to sleep
        // or shut down under it, and the hold ends with this function, however it returns.
        if (m_block == 0) inhibition = m_inhibitor.Inhibit();
        const StepFailure failed = WriteBlock();
        if (failed.step != UpdateStep::None) return Fail(failed.step, failed.why);
        Progress(m_block + 1);
    }

    // Closing: the version the device now reports. Every block is on the device and verified
    // by now, so only a request that cannot be written fails the update; an answer that does
    // not come leaves the version field as it was and the update still succeeds.
    result = m_link.SendCommand(CMD_READ_VERSION);
    if (result != hid::Result::Ok) return Fail(UpdateStep::ClosingVersion, result);
    if (m_link.ReadAnswer() == hid::Result::Ok && m_observer.deviceVersion)
        m_observer.deviceVersion(AnswerVersion(m_link.InReport()));
    Progress(PROGRESS_STEPS);

    UpdateOutcome outcome;
    outcome.succeeded = true;
    outcome.caption = StepInfo(UpdateStep::None).caption;
    outcome.text = SuccessText(m_sum, m_release.version);
    outcome.checksumSum = m_sum;
    outcome.block = m_block;
    return outcome;
}

Procedure::StepFailure Procedure::WriteBlock() {
    const std::uint32_t address = BlockAddress(m_block);
    const BlockBytes block = m_release.Block(m_block);

    hid::Result result =
        m_link.SendAddressedCommand(CMD_ROM_ERASE, address, static_cast<std::uint8_t>(m_block));
    if (result == hid::Result::Ok) result = m_link.ReadAnswer();
    if (result != hid::Result::Ok) return {UpdateStep::Erase, result};

    for (std::uint32_t packet = 0; packet < PACKETS_PER_BLOCK; ++packet) {
        result = m_link.SendDataPacket(PacketOf(block, packet));
        if (result != hid::Result::Ok) return {UpdateStep::Data, result};
    }

    result = m_link.SendCommand(CMD_ROM_WRITE);
    if (result == hid::Result::Ok) result = m_link.ReadAnswer();
    if (result != hid::Result::Ok) return {UpdateStep::Program, result};

    result = m_link.SendAddressedCommand(CMD_READ_CHECKSUM, address, 1);
    if (result != hid::Result::Ok) return {UpdateStep::ChecksumRequest, result};

    // Without an answer there is no checksum to compare or to add.
    result = m_link.ReadAnswer();
    if (result != hid::Result::Ok) return {UpdateStep::Checksum, result};
    const std::uint32_t reported = AnswerChecksum(m_link.InReport());
    m_sum += reported;
    if (reported != m_release.checksums[m_block]) return {UpdateStep::Checksum, hid::Result::Ok};
    return {};
}

} // namespace

UpdateOutcome UpdateFirmware(BootLoaderLink& link, const Release& release, bool allowEqualOrOlder,
                             const UpdateObserver& observer, Inhibitor& inhibitor) {
    return Procedure(link, release, observer, inhibitor).Run(allowEqualOrOlder);
}

std::string StoppedText(unsigned blocksWritten) {
    if (blocksWritten == 0) return "Update stopped before the first block was erased.";
    return "Update stopped after block " + std::to_string(blocksWritten) + "/" +
           std::to_string(BLOCK_COUNT) + ".\nThe firmware is incomplete: update the device again.";
}

std::string SuccessText(std::uint32_t checksumSum, std::uint16_t releaseVersion) {
    char sum[16];
    std::snprintf(sum, sizeof sum, "0x%08X", static_cast<unsigned>(checksumSum));
    return std::string("Update and Verify OK!\nCheckSum:") + sum + "\nRelease " +
           FormatVersion(releaseVersion);
}

std::string FailureLine(const UpdateOutcome& outcome) {
    return std::string(StepInfo(outcome.failedStep).name) + " of block " +
           std::to_string(outcome.block) + ": " +
           hid::Explain(outcome.failure, REPORT_READ_TIMEOUT);
}

} // namespace tarvex
