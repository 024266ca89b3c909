// SPDX-License-Identifier: MIT
#include "TimingPort.h"

namespace bench {

// Owns the interface it wraps but only refers to the port whose totals it adds to, so the port
// must outlive the handle.
class TimedInterface : public hid::Interface {
public:
    TimedInterface(TimingPort& port, std::unique_ptr<hid::Interface> inner)
        : m_port(port), m_inner(std::move(inner)) {}

    hid::Result Write(const hid::Report& report) override {
        return Timed([&] { return m_inner->Write(report); });
    }
    hid::Result Read(hid::Report& report, std::chrono::milliseconds bound) override {
        return Timed([&] { return m_inner->Read(report, bound); });
    }

private:
    // Counts the transfer whatever its result; a read that waits out its bound adds that whole
    // wait.
    template <class Call> hid::Result Timed(Call call) {
        const auto start = std::chrono::steady_clock::now();
        const hid::Result result = call();
        m_port.m_inside += std::chrono::steady_clock::now() - start;
        ++m_port.m_transfers;
        return result;
    }

    TimingPort& m_port;
    std::unique_ptr<hid::Interface> m_inner;
};

hid::Opened TimingPort::Open(const std::string& path) {
    hid::Opened opened = QuietPort::Open(path);
    // Without a handle there is nothing to time, and the result goes back as QuietPort gave it.
    if (opened.handle)
        opened.handle = std::make_unique<TimedInterface>(*this, std::move(opened.handle));
    return opened;
}

} // namespace bench
