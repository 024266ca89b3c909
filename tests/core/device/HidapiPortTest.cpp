// SPDX-License-Identifier: MIT
// The hidapi port on a machine without the device: a listing finds nothing, and a path that is
// not there does not open. The device itself is the kernel test's business.
#include "hid/HidPort.h"
#include "testsupport/ProcessThreads.h"

#include "AccessRemedy.h"
#include "NodeHold.h"
#include "SystemError.h"
#include "device/Protocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// The hold on a node, on a plain file in its place (flock works the same on both). Another
// process meets it; this process's own handles share it, and it goes with the last share.
class NodeHoldTest : public ::testing::Test {
protected:
    NodeHoldTest() {
        const int descriptor = mkstemp(m_path);
        if (descriptor >= 0) close(descriptor);
    }
    ~NodeHoldTest() override { unlink(m_path); }

    // Whether another process could take the lock now.
    bool AnotherProcessCouldLock() const {
        const pid_t child = fork();
        if (child == 0) {
            const int descriptor = open(m_path, O_RDWR);
            _exit(descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    char m_path[64] = "/tmp/tarvex-node-hold-XXXXXX";
};

TEST_F(NodeHoldTest, ThisProcessSharesItsHoldAndLetsGoWithTheLastShare) {
    {
        hid::NodeHold monitors;
        hid::NodeHold walks;
        ASSERT_EQ(hid::NodeHold::Take(m_path, monitors), hid::Result::Ok);
        EXPECT_FALSE(AnotherProcessCouldLock());
        // The window's walk at the click, while its monitor's handle is open.
        ASSERT_EQ(hid::NodeHold::Take(m_path, walks), hid::Result::Ok);
        monitors = hid::NodeHold();
        EXPECT_FALSE(AnotherProcessCouldLock()) << "one share is left";
    }
    EXPECT_TRUE(AnotherProcessCouldLock());
}

TEST_F(NodeHoldTest, AnotherProcesssHoldIsBusyUntilThatProcessIsKilled) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int descriptor = open(m_path, O_RDWR);
        const char held = descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        (void)!write(ready[1], &held, 1);
        for (;;)
            pause();
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_TRUE(held);

    hid::NodeHold hold;
    const hid::Result busy = hid::NodeHold::Take(m_path, hold);
    EXPECT_EQ(busy, hid::Result::Busy);
    EXPECT_EQ(busy.source, hid::Result::Source::Errno);
    EXPECT_EQ(busy.code, EWOULDBLOCK);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(hid::NodeHold::Take(m_path, hold), hid::Result::Ok) << "no lock outlives its process";
}

TEST_F(NodeHoldTest, ANodeThatIsNotThereIsGoneWithTheSystemsReason) {
    hid::NodeHold hold;
    const hid::Result gone = hid::NodeHold::Take("/nonexistent/hidraw0", hold);
    EXPECT_EQ(gone, hid::Result::Gone);
    EXPECT_EQ(gone.code, ENOENT);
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
