// SPDX-License-Identifier: MIT
// The stop signals on the demo as a process: SIGINT (Ctrl+C), SIGTERM (kill, a service stop,
// timeout) and SIGHUP (a closed terminal, a dropped ssh session) each stop an update the same
// way. Before the first erase the program ends at once, 128 + the signal's number, and nothing
// was written; while blocks are written it stops after the current block with code 3, and the
// device has taken whole blocks only. The demo holds the update at the block the case names
// until a stop comes, so the signal lands exactly there however slowly this machine runs.
#include "CliProcess.h"

#include "CliProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ended {
    int code = -1; // the exit code, or -1 when a signal ended the process
    std::string err;
};

// Runs the demo with these arguments and sends `signal` once `devices` devices hold before a
// block.
Ended SignalWhenHeld(const std::vector<const char*>& args, int signal, int devices = 1) {
    Ended ended;
    int errPipe[2];
    if (pipe(errPipe) != 0) return ended;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", clitest::NO_SYSTEM_BUS, 1);
        std::vector<char*> argv{const_cast<char*>(TARVEX_CLI_DEMO)};
        for (const char* arg : args)
            argv.push_back(const_cast<char*>(arg));
        argv.push_back(nullptr);
        execv(TARVEX_CLI_DEMO, argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    FILE* err = fdopen(errPipe[0], "r");
    char line[256];
    int held = 0;
    while (err && std::fgets(line, sizeof line, err)) {
        ended.err += line;
        if (std::string(line).rfind("holding before block ", 0) == 0 && ++held == devices)
            kill(pid, signal);
    }
    if (err) std::fclose(err);
    int status = 0;
    waitpid(pid, &status, 0);
    ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

struct StopCase {
    const char* name;
    int signal;
    bool duringBlocks; // held before block 5, else before the first erase
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopSignals : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignals, EndTheUpdateBetweenBlocksOnly) {
    const StopCase& c = GetParam();
    const Ended ended = SignalWhenHeld(
        {"--show-traffic", "--hold-at-block", c.duringBlocks ? "5" : "0", "update"}, c.signal);
    if (!c.duringBlocks) {
        EXPECT_EQ(ended.code, 128 + c.signal) << ended.err;
        EXPECT_EQ(ended.err, "holding before block 0 (device 1)\n\n"
                             "Interrupted before the first erase: nothing was written.\n");
        return;
    }
    EXPECT_EQ(ended.code, 3) << ended.err;
    // Whole blocks only: the identification's two reports and the update's version request,
    // then 19 reports (erase, 16 data packets, program, checksum request) for each of 5 blocks.
    EXPECT_EQ(ended.err, std::string("sim:hid/1: writing 35 blocks\n") +
                             clitest::NOTHING_HELD_LINE +
                             "sim:hid/1: block 5/35\n"
                             "holding before block 5 (device 1)\n"
                             "\nStopping after the current block...\n"
                             "Update stopped after block 5/35.\n"
                             "The firmware is incomplete: update the device again.\n"
                             "traffic: " +
                             std::to_string(3 + 19 * 5) + " reports taken\n");
}

INSTANTIATE_TEST_SUITE_P(Table, StopSignals,
                         ::testing::Values(StopCase{"SIGINT_BeforeTheFirstErase", SIGINT, false},
                                           StopCase{"SIGINT_DuringTheBlocks", SIGINT, true},
                                           StopCase{"SIGTERM_BeforeTheFirstErase", SIGTERM, false},
                                           StopCase{"SIGTERM_DuringTheBlocks", SIGTERM, true},
                                           StopCase{"SIGHUP_BeforeTheFirstErase", SIGHUP, false},
                                           StopCase{"SIGHUP_DuringTheBlocks", SIGHUP, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// --all: each device stops after its current block, and the program ends with the highest of
// the devices' codes, 3.
TEST(StopSignals, WithAllEachDeviceStopsAfterItsCurrentBlock) {
    const Ended ended = SignalWhenHeld(
        {"--devices", "3", "--show-traffic", "--hold-at-block", "5", "update", "--all"}, SIGTERM,
        3);
    EXPECT_EQ(ended.code, 3) << ended.err;
    const std::string stopped =
        ": Update stopped after block 5/35. The firmware is incomplete: update the device again.\n";
    for (const char* device : {"sim:hid/1", "sim:hid/2", "sim:hid/3"})
        EXPECT_NE(ended.err.find(device + stopped), std::string::npos) << ended.err;
    // Each device: three reports before its blocks, then 5 whole blocks of 19.
    EXPECT_NE(ended.err.find("traffic: " + std::to_string(3 * (3 + 19 * 5)) + " reports taken\n"),
              std::string::npos)
        << ended.err;
}

// A reader that has gone (the ssh session's pipe) makes writes fail; it does not end the
// program in the middle of a block.
TEST(StopSignals, StandardErrorClosedBySshGoingDoesNotEndTheUpdate) {
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", clitest::NO_SYSTEM_BUS, 1);
        execl(TARVEX_CLI_DEMO, TARVEX_CLI_DEMO, "--hold-at-block", "5", "update",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errPipe[1]);
    FILE* err = fdopen(errPipe[0], "r");
    ASSERT_NE(err, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, err) &&
           std::string(line) != "holding before block 5 (device 1)\n") {
    }
    std::fclose(err); // the reader goes, then the hang-up comes
    kill(pid, SIGHUP);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

} // namespace
