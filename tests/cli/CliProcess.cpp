// SPDX-License-Identifier: MIT
#include "CliProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {
namespace {

// Nothing can be escaped inside single quotes in a shell, so a quote in the argument closes the
// quoting, adds an escaped quote and reopens it: a'b becomes 'a'\''b'. An empty argument becomes
// '' and still reaches the program.
std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file name of its own in the temporary folder, removed when done.
class TempFile {
public:
    TempFile() {
        char name[] = "/tmp/tarvex-cli-test-XXXXXX";
        // mkstemp creates the file and fills in the X's in place, so the name is copied to m_path
        // only after this call.
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        m_path = name;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

ProcessResult RunDemo(const std::vector<std::string>& args, const std::string& systemBus) {
    TempFile out;
    TempFile err;
    std::string command =
        "DBUS_SYSTEM_BUS_ADDRESS=" + Quoted(systemBus) + " " + Quoted(TARVEX_CLI_DEMO);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    // With /dev/null as its input, the demo reads end of file instead of waiting on the terminal.
    command += " >" + out.Path() + " 2>" + err.Path() + " </dev/null";
    const int status = std::system(command.c_str());
    ProcessResult result;
    // The status is in waitpid's form, so the exit code has to be unpacked from it.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(out.Path());
    result.err = ReadAll(err.Path());
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final line break adds no empty line, but blank lines within the text are kept.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace clitest
