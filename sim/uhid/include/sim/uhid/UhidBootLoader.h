// SPDX-License-Identifier: MIT
// The boot loader model as a kernel HID device: a UhidDevice whose reports go to a
// sim::BootLoader, with the simulated bus's fault controls applied on the way.
//
// The kernel decides some things that the simulated bus lets a test decide, so a few faults
// take the form they can take behind a real HID driver:
// - failWriteAt and a refusal (Faults::refused): a write to a device that is still attached is
//   taken by the kernel before the device sees it, so it cannot be made to fail; the report is
//   lost instead (never reaches the model). A failing write is what unplugAfterReports gives.
// - failReadAt counts answers, not reads: the n-th answer is not sent, so the read waiting for
//   it runs into its bound and fails.
// - unplugAfterReports: the n-th report is taken, the device then goes away without answering.
// - lateAnswerAt: the device cannot see the host give up a read, so the late answer is sent
//   LATE_AFTER_HOST_BOUND (the host's read bound, 2 s) plus lateAnswerAfterMs after its
//   command, in real time, from a thread of its own: the kernel hands it to every handle open
//   on the node at that moment, and the device meanwhile takes the reports that follow.
// - the delays are real time multiplied by the given scale.
#pragma once

#include "sim/BootLoader.h"
#include "sim/Faults.h"
#include "sim/uhid/UhidDevice.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim::uhid {

// How long after its command the host gives up a read: its read bound.
constexpr std::chrono::milliseconds LATE_AFTER_HOST_BOUND{2000};

class UhidBootLoader {
public:
    explicit UhidBootLoader(const Faults& faults = Faults{},
                            UhidDevice::Identity identity = UhidDevice::Identity{});
    ~UhidBootLoader(); // a late answer still to come is not sent
    UhidBootLoader(const UhidBootLoader&) = delete;
    UhidBootLoader& operator=(const UhidBootLoader&) = delete;

    bool Plug(std::string* error = nullptr) { return m_device.Plug(error); }
    void Unplug() { m_device.Unplug(); }
    bool IsPlugged() const { return m_device.IsPlugged(); }
    std::string WaitForNode(int timeoutMs) const { return m_device.WaitForNode(timeoutMs); }

    // New faults; their counts start afresh from the next report.
    void SetFaults(const Faults& faults);
    // Multiplies the faults' delays (the tests' time scale); 1 by default.
    void SetTimeScale(double scale);
    // Told of every report the device takes and what became of it ("answered", "unanswered",
    // "lost", "late", "gone"), with the answer when one is sent at once: the device's log.
    using Trace = std::function<void(const Report& taken, const char* fate, const Report* answer)>;
    void SetTrace(Trace trace);
    // Traces into lines of the device's log, each timed from this call: "  12.345 s  report
    // 1068: 03 11 00 00 unanswered". Called on the device's event thread only.
    void TraceLines(std::function<void(const std::string& line)> log);

    // The model's flash, read under the same lock its reports are handled under.
    std::vector<std::uint8_t> ReadFlash(std::uint32_t address, std::size_t size) const;
    unsigned Programs() const;

    UhidDevice& Device() { return m_device; }
    const UhidDevice& Device() const { return m_device; }

private:
    bool Handle(const Report& out, Report& answer);
    bool Answer(const Report& out, Report& answer, const char*& fate);
    // Sends `answer` after `delay` on a thread of its own, unless destroyed first.
    void SendLate(const Report& answer, std::chrono::milliseconds delay);
    void StopLate();

    mutable std::mutex m_lock; // guards the model, the faults and their counter
    BootLoader m_model;
    Faults m_faults;
    FaultCounter m_counter;
    double m_scale = 1.0;
    Trace m_trace;
    std::mutex m_lateLock;
    std::condition_variable m_lateWake;
    bool m_lateStop = false;
    std::thread m_late;
    UhidDevice m_device; // last: its event thread calls Handle until it is destroyed
};

} // namespace sim::uhid
