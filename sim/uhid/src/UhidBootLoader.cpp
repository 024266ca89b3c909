// SPDX-License-Identifier: MIT
#include "sim/uhid/UhidBootLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace sim::uhid {
namespace {

// The scale multiplies the time: 500 us at 0.01 sleeps 5 us. A scale of zero or less removes the
// delay.
void Delay(unsigned us, double scale) {
    if (us == 0 || scale <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(us * scale));
}

} // namespace

// The handler captures this object, but it cannot run before the constructor body is done:
// UhidDevice starts its event thread in Plug.
UhidBootLoader::UhidBootLoader(const Faults& faults, UhidDevice::Identity identity)
    : m_faults(faults),
      m_device([this](const Report& out, Report& answer) { return Handle(out, answer); },
               std::move(identity)) {
    m_model.Apply(faults);
}

UhidBootLoader::~UhidBootLoader() {
    m_device.Unplug(); // no report reaches Handle, and so no late answer starts, after this
    // The waiting thread calls SendInput on m_device, so it is joined here before any member is
    // destroyed.
    StopLate();
}

void UhidBootLoader::StopLate() {
    {
        // The flag is set under the lock, so the thread cannot miss the wake between testing the
        // flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_lateLock);
        m_lateStop = true;
    }
    m_lateWake.notify_all();
    // An answer already past its wait is not dropped: the join then lasts until its SendInput
    // returns.
    if (m_late.joinable()) m_late.join();
    // No thread reads the flag after the join. Left true, it would make the next late answer drop
    // itself at once.
    m_lateStop = false;
}

void UhidBootLoader::SendLate(const Report& answer, std::chrono::milliseconds delay) {
    StopLate(); // one late answer at a time: an earlier one still waiting is dropped
    m_late = std::thread([this, answer, delay] {
        std::unique_lock<std::mutex> lock(m_lateLock);
        // True means StopLate asked for the end; false means the delay ran out and the answer is
        // due.
        if (m_lateWake.wait_for(lock, delay, [this] { return m_lateStop; })) return;
        lock.unlock();
        m_device.SendInput(answer.data);
    });
}

void UhidBootLoader::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults = faults;
    m_model.Apply(faults);
    // The counter starts again with the new faults, so positions such as the N-th report count
    // from this call.
    m_counter.Reset();
}

// Scales the report and answer delays only; the wait in SendLate is not scaled.
void UhidBootLoader::SetTimeScale(double scale) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_scale = scale;
}

void UhidBootLoader::SetTrace(Trace trace) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_trace = std::move(trace);
}

void UhidBootLoader::TraceLines(std::function<void(const std::string& line)> log) {
    const auto start = std::chrono::steady_clock::now();
    // Shared by the copies Handle makes of the trace; counted on the device's thread only.
    auto count = std::make_shared<unsigned long>(0);
    SetTrace([log = std::move(log), start, count](const Report& taken, const char* fate,
                                                  const Report* answer) {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
        const auto& t = taken.data;
        char line[128];
        int length = std::snprintf(line, sizeof line, "%9.3f s  report %lu: %02X %02X %02X %02X %s",
                                   since.count(), ++*count, t[0], t[1], t[2], t[3], fate);
        // snprintf returns the length it wanted, which may exceed the buffer. Only when the first
        // part fitted is there room to append, and the subtraction cannot wrap.
        if (answer && length > 0 && std::size_t(length) < sizeof line)
            std::snprintf(line + length, sizeof line - std::size_t(length), ": %02X %02X %02X %02X",
                          answer->data[0], answer->data[1], answer->data[2], answer->data[3]);
        log(line);
    });
}

std::vector<std::uint8_t> UhidBootLoader::ReadFlash(std::uint32_t address, std::size_t size) const {
    // The event thread changes the model under this lock while it takes reports.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_model.ReadFlash(address, size);
}

unsigned UhidBootLoader::Programs() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_model.Programs();
}

// Runs on the device's event thread, one report at a time.
bool UhidBootLoader::Handle(const Report& out, Report& answer) {
    // The trace is copied and called without the lock, so it may itself call ReadFlash or
    // SetTrace. Answer takes the same non-recursive mutex, which is another reason to let go of it
    // here.
    std::unique_lock<std::mutex> lock(m_lock);
    const Trace trace = m_trace;
    lock.unlock();
    const char* fate = "unanswered";
    const bool answered = Answer(out, answer, fate);
    if (trace) trace(out, fate, answered ? &answer : nullptr);
    return answered;
}

bool UhidBootLoader::Answer(const Report& out, Report& answer, const char*& fate) {
    std::unique_lock<std::mutex> lock(m_lock);
    // Copied because the lock is released during the delays, when SetFaults may replace the
    // originals.
    const Faults faults = m_faults;
    const double scale = m_scale;
    const bool last = m_model.GoesAwayAfter(out.data);
    // Decided before Receive changes the model's state. A refused report never reaches the model.
    const FaultCounter::WriteOutcome outcome =
        m_counter.OnWrite(faults, m_model.Refuses(out.data), last);
    if (outcome == FaultCounter::WriteOutcome::Refuse) {
        fate = "lost";
        return false;
    }
    // Readers such as ReadFlash need not wait out the delay.
    lock.unlock();
    Delay(faults.reportDelayUs, scale);
    lock.lock();
    // The model takes the report even if the device then goes away or stays silent, so its effect
    // remains though the host gets no answer.
    const std::optional<BootLoader::Report> reply = m_model.Receive(out.data);
    if (outcome == FaultCounter::WriteOutcome::DeliverThenUnplug) {
        lock.unlock();
        m_device.Unplug();
        fate = "gone";
        return false;
    }
    if (!reply || faults.neverAnswer) return false;
    // Reached only when there is an answer to send, so reports without one do not advance this
    // count.
    if (m_counter.OnRead(faults)) return false; // this answer's read is the one to fail
    const bool late = m_counter.AnswerIsLate(faults);
    lock.unlock();
    // The event thread returns at once and can take further reports while the late answer waits on
    // its own thread.
    if (late) {
        Report later;
        std::ranges::copy(*reply, later.data);
        SendLate(later,
                 LATE_AFTER_HOST_BOUND + std::chrono::milliseconds(faults.lateAnswerAfterMs));
        fate = "late";
        return false;
    }
    // This delay runs on the event thread, so it holds up the following reports too.
    Delay(faults.answerDelayUs, scale);
    std::ranges::copy(*reply, answer.data);
    fate = "answered";
    return true;
}

} // namespace sim::uhid
