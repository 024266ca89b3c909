// SPDX-License-Identifier: MIT
#include "DeviceRun.h"

#include "cli/Terminal.h"

#include "device/Identify.h"
#include "update/Payload.h"
#include "update/UpdateRun.h"
#include "update/Verify.h"

#include <optional>
#include <thread>

namespace cli {

using tarvex::BootLoaderLink;
using tarvex::WalkResult;

DeviceResult DeviceRun::RunOnOne(const std::vector<hid::InterfaceInfo>& interfaces,
                                 const Job& job) {
    BootLoaderLink link(m_env.port);
    const WalkResult walk = m_options.device ? link.OpenPath(*m_options.device) : link.FindDevice();
    if (walk != WalkResult::Found) {
        const std::string name = interfaces.size() == 1 ? interfaces.front().path : "the device";
        return NotOpenedResult(m_options.device.value_or(name), walk, link.LastOpenResult(),
                               m_env.port);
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
            results[i] =
                walk == WalkResult::Found
                    ? job(link, i)
                    : NotOpenedResult(interfaces[i].path, walk, link.LastOpenResult(), m_env.port);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

std::vector<DeviceResult> DeviceRun::RunOnChosen(const std::vector<hid::InterfaceInfo>& interfaces,
                                                 const Job& job) {
    if (m_options.all) return RunOnAll(interfaces, job);
    return {RunOnOne(interfaces, job)};
}

int DeviceRun::List(const std::vector<hid::InterfaceInfo>& interfaces) {
    ListReport report(m_console, m_options, m_env.port);
    for (const hid::InterfaceInfo& info : interfaces) {
        ListedInterface entry;
        entry.info = info;
        BootLoaderLink link(m_env.port);
        entry.walk = link.OpenPath(info.path);
        entry.openResult = link.LastOpenResult();
        if (entry.walk == WalkResult::Found) entry.identity = tarvex::IdentifyDevice(link);
        report.Add(entry);
    }
    return report.End();
}

int DeviceRun::Info(const std::vector<hid::InterfaceInfo>& interfaces) {
    const DeviceResult result = RunOnOne(interfaces, [this](BootLoaderLink& link, std::size_t) {
        return InfoResult(link.Path(), tarvex::IdentifyDevice(link), m_env.release);
    });
    return ReportResults(m_console, m_options, {result}, "info");
}

DeviceResult DeviceRun::UpdateOne(BootLoaderLink& link, std::size_t index) {
    // Only a device the window would offer to update: one it identifies and recognises.
    const std::string path = link.Path();
    const tarvex::Identity identity = tarvex::IdentifyDevice(link);
    if (!identity.recognised) return UnknownDeviceResult(path, identity, m_options.all);

    tarvex::UpdateObserver observer;
    unsigned blocksWritten = 0;
    observer.progress = [this, index, &blocksWritten](unsigned position, unsigned) {
        if (position < 1 || position > tarvex::BLOCK_COUNT) return;
        blocksWritten = position;
        m_console.Blocks(index, position);
    };
    std::optional<std::uint16_t> reportedVersion;
    observer.deviceVersion = [&reportedVersion](std::uint16_t version) {
        reportedVersion = version;
    };
    // Asked right before the first erase and after each verified block. The first erase goes
    // out only once this worker has claimed the stop state for writing: a stop that claimed it
    // first means that no block of any device is begun.
    bool writing = false;
    observer.stopRequested = [this, index, &path, &writing, &blocksWritten] {
        if (m_env.beforeBlock) m_env.beforeBlock(index, blocksWritten);
        if (writing) return m_env.stop.Requested();
        if (!m_env.stop.StartWriting()) return true;
        writing = true;
        WritingBegins();
        m_console.Writing(index, path);
        return false;
    };
    tarvex::UpdateRequest request;
    request.release = m_env.release;
    request.allowEqualOrOlder = m_options.force;
    request.path = path;
    request.inhibitor = &m_inhibitor;
    // The run walks again, as the window's does: the update writes on a handle of its own.
    const tarvex::UpdateRun run = tarvex::RunUpdate(link, m_env.clock, request, observer);
    if (!run.Ran()) return NotOpenedResult(path, run.walk, run.openResult, m_env.port);
    return UpdateResult(run.path, run.outcome, reportedVersion, request.release);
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
    const std::vector<DeviceResult> results =
        RunOnChosen(interfaces, [this](BootLoaderLink& link, std::size_t index) {
            return UpdateOne(link, index);
        });
    m_console.EndProgress();
    return ReportResults(m_console, m_options, results, "update");
}

DeviceResult DeviceRun::VerifyOne(BootLoaderLink& link, const tarvex::Release& release) {
    // As for an update: a device that the identification does not recognise is sent nothing
    // more.
    const std::string path = link.Path();
    const tarvex::Identity identity = tarvex::IdentifyDevice(link);
    if (!identity.recognised) return UnknownDeviceResult(path, identity, m_options.all);
    // On the identification's handle: an answer to the identification that came after its read
    // gave up is waited for and dropped before the first block's request (BootLoaderLink), so
    // it is never taken for a block's checksum.
    return VerifyResult(path, tarvex::VerifyFirmware(link, release), release);
}

int DeviceRun::Verify(const std::vector<hid::InterfaceInfo>& interfaces) {
    const std::vector<DeviceResult> results =
        RunOnChosen(interfaces, [this](BootLoaderLink& link, std::size_t) {
            return VerifyOne(link, m_env.release);
        });
    return ReportResults(m_console, m_options, results, "verify");
}

} // namespace cli
