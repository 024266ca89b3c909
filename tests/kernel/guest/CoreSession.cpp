// SPDX-License-Identifier: MIT
#include "CoreSession.h"

#include "device/Protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace guest {
namespace {

// Ends the program with a failure if the update has not returned in time: a hang inside it is
// out of reach of any assertion.
class Watchdog {
public:
    Watchdog(int seconds, const char* what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // The predicate is checked under the lock before waiting, so a run that ends before
              // this thread gets here is not missed.
              if (!m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
                  std::printf("FAILED: %s did not end within %d s\n", what, seconds);
                  // _Exit flushes no streams, so without this the message could be lost.
                  std::fflush(stdout);
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    // Declared last because members are built in this order: the thread uses the mutex, condition
    // and flag as soon as it starts.
    std::thread m_thread;
};

} // namespace

CoreSession::CoreSession()
    : port(hid::MakeSystemPort()), link(*port), monitor(link, clock, events.Sink()) {}

tarvex::Monitor::Pause HoldMonitorAndSettle(CoreSession& session, const PluggedDevice& device) {
    // Taken before the round trip, so no new keep-alive slips in behind it, and returned so that
    // the caller decides how long the hold lasts.
    tarvex::Monitor::Pause pause = session.monitor.PauseForUpdate();
    hid::Opened opened = session.port->Open(device.node);
    EXPECT_EQ(opened.result, hid::Result::Ok);
    // EXPECT_EQ does not leave the function, so a failed open still gets here and must not be
    // dereferenced.
    if (opened.handle) {
        hid::Report report{};
        tarvex::BuildCommandReport(report, tarvex::CMD_READ_VERSION);
        EXPECT_EQ(opened.handle->Write(report), hid::Result::Ok);
        EXPECT_EQ(opened.handle->Read(report, tarvex::REPORT_READ_TIMEOUT), hid::Result::Ok);
    }
    return pause;
}

tarvex::UpdateRun RunUpdate(CoreSession& session, UpdateRecord& record, int guardSeconds,
                            const std::function<void(unsigned)>& onProgress) {
    tarvex::UpdateObserver observer;
    observer.progress = [&](unsigned position, unsigned range) {
        // Recorded before onProgress runs, so a callback that reads the record already sees this
        // step.
        record.positions.push_back(position);
        record.range = range;
        if (onProgress) onProgress(position);
    };
    observer.deviceVersion = [&](std::uint16_t version) { record.closingVersion = version; };
    // Lives until the update has returned; its destructor then sets the flag and joins the thread,
    // so no late exit can hit a later test.
    Watchdog watchdog(guardSeconds, "the update");
    return tarvex::RunUpdate(session.monitor, session.clock, tarvex::UpdateRequest{}, observer);
}

size_t KeepAlives(const PluggedDevice& device) {
    size_t n = 0;
    // The comparison is evaluated before +=, so a matching report adds 1 and another adds 0. The
    // count covers the device's whole output list, not just the time since the last call.
    for (const sim::uhid::Report& r : device.loader.Device().Outputs())
        n += r.data[0] == 0xA5 && r.data[1] == tarvex::CMD_KEEP_ALIVE;
    return n;
}

} // namespace guest
