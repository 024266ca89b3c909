// SPDX-License-Identifier: MIT
#include "CliProcess.h"

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace guest {
namespace {

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

CliProcess StartCli(const std::string& args, const std::string& name) {
    CliProcess process;
    process.outPath = "/tmp/" + name + "-stdout";
    process.errPath = "/tmp/" + name + "-stderr";
    // exec: the process id is the program's own, so a signal reaches it and not a shell.
    const std::string command =
        "exec /bin/tarvex-updater-cli " + args + " >" + process.outPath + " 2>" + process.errPath;
    process.pid = fork();
    if (process.pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return process;
}

bool IsRunning(const CliProcess& process) {
    // A child that has ended stays a zombie until waited for: it has not gone from /proc.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

CliRun WaitCli(const CliProcess& process) {
    CliRun run;
    if (process.pid <= 0) return run;
    int status = 0;
    if (waitpid(process.pid, &status, 0) != process.pid) return run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = FileText(process.outPath);
    run.err = FileText(process.errPath);
    return run;
}

} // namespace guest
