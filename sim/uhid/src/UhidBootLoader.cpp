// SPDX-License-Identifier: MIT
#include "sim/uhid/UhidBootLoader.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace sim::uhid {
namespace {

void Delay(unsigned us, double scale) {
    if (us == 0 || scale <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(us * scale));
}

} // namespace

UhidBootLoader::UhidBootLoader(const Faults& faults, UhidDevice::Identity identity)
    : m_faults(faults),
      m_device([this](const Report& out, Report& answer) { return Handle(out, answer); },
               std::move(identity)) {
    m_model.Apply(faults);
}

void UhidBootLoader::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults = faults;
    m_model.Apply(faults);
    m_counter.Reset();
}

void UhidBootLoader::SetTimeScale(double scale) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_scale = scale;
}

std::vector<std::uint8_t> UhidBootLoader::ReadFlash(std::uint32_t address, std::size_t size) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_model.ReadFlash(address, size);
}

unsigned UhidBootLoader::Programs() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_model.Programs();
}

// Runs on the device's event thread, one report at a time.
bool UhidBootLoader::Handle(const Report& out, Report& answer) {
    std::unique_lock<std::mutex> lock(m_lock);
    const Faults faults = m_faults;
    const double scale = m_scale;
    const FaultCounter::WriteOutcome outcome = m_counter.OnWrite(faults, m_model.Refuses(out.data));
    if (outcome == FaultCounter::WriteOutcome::Refuse) return false; // lost on the way
    lock.unlock();
    Delay(faults.reportDelayUs, scale);
    lock.lock();
    const std::optional<BootLoader::Report> reply = m_model.Receive(out.data);
    if (outcome == FaultCounter::WriteOutcome::DeliverThenUnplug) {
        lock.unlock();
        m_device.Unplug();
        return false;
    }
    if (!reply || faults.neverAnswer) return false;
    if (m_counter.OnRead(faults)) return false; // this answer's read is the one to fail
    lock.unlock();
    Delay(faults.answerDelayUs, scale);
    std::memcpy(answer.data, reply->data(), sizeof answer.data);
    return true;
}

} // namespace sim::uhid
