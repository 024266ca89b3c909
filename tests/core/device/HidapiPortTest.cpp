// SPDX-License-Identifier: MIT
// The hidapi port on a machine without the device: a listing finds nothing, and a path that is
// not there does not open. The device itself is the kernel test's business.
#include "hid/HidPort.h"
#include "testsupport/ProcessThreads.h"

#include "AccessRemedy.h"
#include "SystemError.h"
#include "device/Protocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

bool MachineHasHidNodes() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("hidraw", 0) == 0) return true;
    return false;
}

TEST(HidapiPort, ListingWithoutDevicesIsEmpty) {
    if (MachineHasHidNodes()) GTEST_SKIP() << "this machine has hidraw nodes";
    auto port = hid::MakeSystemPort();
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->List(tarvex::DEVICE_VENDOR_ID, tarvex::DEVICE_PRODUCT_ID).empty());
    EXPECT_TRUE(port->List(0, 0).empty()); // 0, 0: any ids
}

TEST(HidapiPort, APathThatIsNotThereDoesNotOpen) {
    auto port = hid::MakeSystemPort();
    const hid::Opened opened = port->Open("/nonexistent/hidraw0");
    EXPECT_EQ(opened.handle, nullptr);
    EXPECT_EQ(opened.result, hid::Result::Gone);
}

// A user who may not open the device is told the Linux way out that fits this machine, as the
// remedy chooser picks it from the system's own sources (its cases: AccessRemedyTest).
TEST(HidapiPort, NoAccessHintIsTheRemedyThisMachineCalls) {
    const hid::AccessHint hint = hid::MakeSystemPort()->NoAccessHint();
    const hid::AccessSources system = hid::AccessSources::System();
    const hid::AccessHint expected =
        hid::AccessHintFor(hid::ChooseAccessRemedy(system, ""), system.userName());
    EXPECT_EQ(hint.field, expected.field);
    EXPECT_EQ(hint.remedy, expected.remedy);
    EXPECT_EQ(hint.field.rfind("No access: ", 0), 0u) << hint.field;
}

using testsupport::ThreadsOfThisProcess;

// The system's device events are followed by one thread, started for the first watch, shared
// by the next, and ended with the port. (The events themselves are the kernel test's.)
TEST(HidapiPort, ChangeWatchRunsOneThreadThatEndsWithThePort) {
    // A sanitizer's runtime starts a thread of its own along with the process's second one:
    // one is made and ended before the count.
    std::thread([] {}).join();
    const std::size_t before = ThreadsOfThisProcess();
    {
        auto port = hid::MakeSystemPort();
        auto first = port->WatchChanges([] {});
        if (!first) GTEST_SKIP() << "this system's device events cannot be followed here";
        auto second = port->WatchChanges([] {});
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
        first.reset();
        second.reset();
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

// errno to what happened, and the system's code and text kept with it.
TEST(HidapiPort, ErrnoMapsToItsKind) {
    using hid::Result;
    const std::pair<int, Result::Kind> cases[] = {
        {EACCES, Result::NoAccess},    {EPERM, Result::NoAccess}, {EBUSY, Result::Busy},
        {ENOENT, Result::Gone},        {ENODEV, Result::Gone},    {ENXIO, Result::Gone},
        {ETIMEDOUT, Result::TimedOut}, {EIO, Result::Failed},     {EPIPE, Result::Failed},
    };
    for (const auto& [error, kind] : cases) {
        EXPECT_EQ(hid::KindOfErrno(error), kind) << error;
        const Result result = hid::FromErrno(error);
        EXPECT_EQ(result, kind) << error;
        EXPECT_EQ(result.source, Result::Source::Errno);
        EXPECT_EQ(result.code, error);
        EXPECT_EQ(result.text, std::strerror(error));
    }
}

} // namespace
