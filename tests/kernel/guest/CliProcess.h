// SPDX-License-Identifier: MIT
// The command-line program, as shipped, run as a process of its own in the guest: waited for at
// once, or started and left running beside the test (and other programs) until waited for.
#pragma once

#include <string>
#include <sys/types.h>

namespace guest {

struct CliRun {
    int code = -1; // -1 when it did not exit (killed)
    std::string out;
    std::string err;
};

struct CliProcess {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};

// Starts `tarvex-updater-cli ARGS`; `name` keeps its output apart from other runs'.
CliProcess StartCli(const std::string& args, const std::string& name);
// Whether it is still running: it has not exited and was not waited for.
bool IsRunning(const CliProcess& process);
// Waits for it to end; its exit code and what it wrote.
CliRun WaitCli(const CliProcess& process);
inline CliRun RunCli(const std::string& args, const std::string& name = "cli") {
    return WaitCli(StartCli(args, name));
}

} // namespace guest
