// SPDX-License-Identifier: MIT
// Ctrl+C on the demo as a process while blocks are written: the handler's first interrupt says
// the update stops after the current block, and it does, with code 3 and the block named. The
// child is held (SIGSTOP) the moment its fifth block is reported, so the interrupt lands while
// blocks are still to come however slowly this machine runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Interrupt, WhileWritingStopsAfterTheCurrentBlockWithCode3) {
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        freopen("/dev/null", "w", stdout);
        execl(TARVEX_CLI_DEMO, TARVEX_CLI_DEMO, "--full-speed", "update",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errPipe[1]);
    FILE* err = fdopen(errPipe[0], "r");
    ASSERT_NE(err, nullptr);
    std::string text;
    char line[256];
    bool interrupted = false;
    while (std::fgets(line, sizeof line, err)) {
        text += line;
        if (!interrupted && text.find("block 5/35\n") != std::string::npos) {
            kill(pid, SIGSTOP);
            kill(pid, SIGINT);
            kill(pid, SIGCONT);
            interrupted = true;
        }
    }
    std::fclose(err);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(interrupted) << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 3) << text;
    EXPECT_NE(text.find("\nStopping after the current block...\n"), std::string::npos) << text;

    std::smatch stopped;
    ASSERT_TRUE(std::regex_search(text, stopped,
                                  std::regex("Update stopped after block ([0-9]+)/35\\.\n"
                                             "The firmware is incomplete: update the device "
                                             "again\\.\n$")))
        << text;
    const int block = std::stoi(stopped[1]);
    EXPECT_GE(block, 5);
    EXPECT_LT(block, 35);
    EXPECT_EQ(text.find("all 35 blocks written"), std::string::npos) << text;
}

} // namespace
