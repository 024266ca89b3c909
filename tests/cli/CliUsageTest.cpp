// SPDX-License-Identifier: MIT
// Bad command lines: one clear line on standard error, code 64, and not one report sent.
#include "CliProcess.h"

#include <gtest/gtest.h>

using namespace clitest;

namespace {

// Runs the demo program with bad and good command lines and checks its exit code, standard output
// and standard error. A UsageCase pairs arguments with the start of the message they must give,
// and the first test walks a table of them. The other tests cover the demo's own options and the
// fixed texts of help and version.
struct UsageCase {
    std::vector<std::string> args;
    std::string says; // part of the one line
};

TEST(BadUsage, OneLineCode64AndNothingSent) {
    const UsageCase cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"update", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"update", "--device"}, "--device needs a path"},
        {{"update", "--wait"}, "--wait needs a number of seconds"},
        {{"update", "--wait", "soon"}, "--wait takes a whole number of seconds, not 'soon'"},
        {{"update", "--device", "sim:hid/9"}, "--device sim:hid/9 matches no attached device"},
        {{"update", "--all", "--device", "sim:hid/1"}, "--all and --device exclude each other"},
        {{"verify", "--device", "sim:hid/1", "--all"}, "--all and --device exclude each other"},
        {{"verify", "--force"}, "--force is for update only"},
        {{"info", "--all"}, "--all is for update and verify only"},
        {{"update", "verify"}, "one command at a time"},
    };
    for (const UsageCase& c : cases) {
        // Put first so that the traffic count follows the error; without it the second line
        // checked below would not be printed.
        std::vector<std::string> args = {"--show-traffic"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.says);
        const ProcessResult result = RunDemo(args);
        EXPECT_EQ(result.code, 64);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = Lines(result.err);
        // An ASSERT, because the next checks index lines[0] and lines[1]; a failure here ends the
        // whole test, later cases included.
        ASSERT_EQ(lines.size(), 2u) << result.err;
        // Found at position 0 means the line starts this way; more text may follow.
        EXPECT_EQ(lines[0].find("tarvex-updater-cli-demo: " + c.says), 0u) << lines[0];
        EXPECT_EQ(lines[1], "traffic: 0 reports taken");
    }
}

TEST(BadUsage, TheDemosOwnOptionsAreCheckedToo) {
    // The first element names its type so that the list's element type can be deduced from it; the
    // other braces then convert to it. 0x100 is one more than a byte can hold, and the last entry
    // leaves its option without a value.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--devices", "many", "list"},
          {"--mode-byte", "0x100", "list"},
          {"--wrong-checksum-block", "35", "verify"},
          {"--device-version"}}) {
        const ProcessResult result = RunDemo(args);
        EXPECT_EQ(result.code, 64) << args[0];
        // No --show-traffic here, so the error is the only line.
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    }
}

TEST(HelpAndVersion, DocumentTheExitCodesAndWhatEachSignalDoes) {
    const ProcessResult help = RunDemo({"--help"});
    EXPECT_EQ(help.code, 0);
    // Each piece is searched for on its own, so their order in the help is not checked, but the
    // leading spaces of the code table are.
    for (const char* line :
         {"Exit codes", "  0   done, or all blocks match", "  1   refused: an unknown device",
          "  2   no device", "or no access to it", "  3   a step failed",
          "  4   verify found blocks that differ", "  64  bad usage", "--devices N",
          "SIGINT (Ctrl+C), SIGTERM (kill, a service stop) and SIGHUP (a closed",
          "close, logoff or shutdown, each stop the program the same way:",
          "(130 SIGINT, 143 SIGTERM, 129 SIGHUP; 130 on Windows)",
          "never in the middle of one: exit code 3."})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;

    const ProcessResult version = RunDemo({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.find("tarvex-updater-cli-demo "), 0u);
    EXPECT_NE(version.out.find("(release V1.23)"), std::string::npos);
}

} // namespace
