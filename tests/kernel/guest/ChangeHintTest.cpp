// SPDX-License-Identifier: MIT
// The Linux port's change hint on the kernel's own device events (the guest runs no udev
// daemon): a device created and destroyed through uhid hints the watch each time, the
// monitor follows both without waiting out its search or keep-alive, and the port's event
// thread is gone once the port is.
#include "CoreSession.h"

#include "clock/Clock.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"
#include "testsupport/ProcessThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

namespace {

using guest::PluggedDevice;
using tarvex::MonitorEvent;

using testsupport::ThreadsOfThisProcess;

TEST(KernelHints, CreatingAndDestroyingTheDeviceHintTheWatch) {
    const std::size_t threadsBefore = ThreadsOfThisProcess();
    {
        auto port = hid::MakeSystemPort();
        std::atomic<unsigned> hints{0};
        auto watch = port->WatchChanges([&] { ++hints; });
        ASSERT_NE(watch, nullptr) << "the kernel's events could not be followed";
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 1) << "one thread follows the events";

        auto device = std::make_unique<PluggedDevice>();
        ASSERT_FALSE(device->node.empty());
        ASSERT_TRUE(guest::Eventually([&] { return hints >= 1; })) << "no hint on creation";
        const unsigned afterCreation = hints;
        device.reset();
        ASSERT_TRUE(guest::Eventually([&] { return hints > afterCreation; }))
            << "no hint on destruction";

        watch.reset();
        const unsigned afterWatch = hints;
        PluggedDevice unwatched;
        ASSERT_FALSE(unwatched.node.empty());
        // The device's thread has come and the node is there; a hint to an ended watch would
        // have been counted by now, as the one on creation above was before the node showed.
        EXPECT_EQ(hints, afterWatch) << "an ended watch is not called";
    }
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "the port's event thread ends with it";
}

// Searches and keep-alives an hour apart: only the hint can bring the search and the keep-alive
// that follow the device.
class HourLongWaits : public tarvex::Clock {
public:
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds, const std::function<bool()>& wake) override {
        return cv.wait_for(lock, std::chrono::hours(1), wake);
    }
    void Sleep(std::chrono::milliseconds) override {}
};

TEST(KernelHints, MonitorFollowsTheDeviceOnHintsAlone) {
    auto port = hid::MakeSystemPort();
    tarvex::SharedLink link(*port);
    HourLongWaits clock;
    testsupport::EventLog events;
    tarvex::Monitor monitor(link, clock, events.Sink());
    ASSERT_TRUE(monitor.Start());

    auto device = std::make_unique<PluggedDevice>(guest::DeviceAt(0x0122));
    const auto shown = events.At(events.WaitFor(MonitorEvent::Kind::Recognised));
    ASSERT_TRUE(shown) << "the search did not come on the creation's hint";
    EXPECT_EQ(shown->version, 0x0122);

    device.reset();
    ASSERT_GE(events.WaitFor(MonitorEvent::Kind::Lost, 1), 0)
        << "the keep-alive did not come on the destruction's hint";
    EXPECT_FALSE(link.Lock()->IsOpen());
    monitor.Stop();
}

} // namespace
