// SPDX-License-Identifier: MIT
// The commands on simulated devices, run as a process: what each prints where, and its exit
// code. Devices answer at once unless a case says otherwise; a silent device's read bound is
// shortened by the bus's time scale.
#include "CliProcess.h"
#include "JsonCheck.h"

#include "testsupport/ReleaseTexts.h"

#include "sim/SimPort.h"
#include "update/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace clitest;

namespace {

std::string SuccessText() {
    return testsupport::ExpectedSuccessText() + "\n";
}

const char EQUAL_TEXT[] = "Device version is equal to File version\nCan't be Updated!\n";
const char HIGHER_TEXT[] = "Device version is higher than File version\nCan't be Updated!\n";
const char MODE_TEXT[] = "Device version is not Guide version\nCan't be Updated!\n";
const char UNKNOWN_MODE_TEXT[] = "Unknow device !\nIts mode byte 0x95 is not the device's (the low "
                                 "four bits are not 6): nothing was written.\n";

struct UpdateCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;    // standard output, exactly
    std::string errEnd; // what standard error ends with
    bool writes;        // whether blocks were written (progress lines)
};

void PrintTo(const UpdateCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateCommand : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCommand, PrintsTheOutcomeWhereItBelongsAndEndsWithItsCode) {
    const UpdateCase& c = GetParam();
    const ProcessResult result = RunDemo(c.args);
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_EQ(result.out, c.out);
    ASSERT_GE(result.err.size(), c.errEnd.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - c.errEnd.size()), c.errEnd);
    // Not a terminal: plain progress lines, from the first erase on.
    EXPECT_EQ(result.err.find("sim:hid/1: writing 35 blocks\n") != std::string::npos, c.writes)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCommand,
    ::testing::Values(
        UpdateCase{"Complete",
                   {"update"},
                   0,
                   SuccessText(),
                   "sim:hid/1: block 30/35\nsim:hid/1: all 35 blocks written\n",
                   true},
        UpdateCase{
            "EqualVersion", {"--device-version", "0x0123", "update"}, 1, "", EQUAL_TEXT, false},
        UpdateCase{"EqualVersionForced",
                   {"--device-version", "0x0123", "update", "--force"},
                   0,
                   SuccessText(),
                   "all 35 blocks written\n",
                   true},
        UpdateCase{
            "HigherVersion", {"--device-version", "0x0200", "update"}, 1, "", HIGHER_TEXT, false},
        UpdateCase{"HigherVersionForced",
                   {"--device-version", "0x0200", "update", "--force"},
                   0,
                   SuccessText(),
                   "all 35 blocks written\n",
                   true},
        UpdateCase{"ModeByte", {"--mode-byte", "0x86", "update"}, 1, "", MODE_TEXT, false},
        UpdateCase{"ModeByteForced",
                   {"--mode-byte", "0x86", "update", "--force"},
                   1,
                   "",
                   MODE_TEXT,
                   false},
        // A device the window would call unknown is refused, also with --force.
        UpdateCase{
            "UnknownDevice", {"--mode-byte", "0x95", "update"}, 1, "", UNKNOWN_MODE_TEXT, false},
        UpdateCase{"UnknownDeviceForced",
                   {"--mode-byte", "0x95", "update", "--force"},
                   1,
                   "",
                   UNKNOWN_MODE_TEXT,
                   false},
        // After the identification's four transfers, transfer 100 is a data packet of block 4:
        // the device is gone for the next one.
        UpdateCase{"CutOff",
                   {"--unplug-after", "100", "update"},
                   3,
                   "",
                   "Device Rom Update error!\ndevice gone\n",
                   true},
        UpdateCase{"NeverAnswers",
                   {"--never-answer", "--time-scale", "0.01", "update"},
                   1,
                   "",
                   "Unknow device !\nIt did not answer the version request: nothing was written.\n",
                   false},
        UpdateCase{"WrongChecksum",
                   {"--wrong-checksum-block", "7", "update"},
                   3,
                   "",
                   "sim:hid/1: block 5/35\nChecksum error!\n",
                   true},
        UpdateCase{"Quiet", {"update", "--quiet"}, 0, "", "", false},
        UpdateCase{"NoDevice", {"--devices", "0", "update"}, 2, "", "No device found.\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The identification is all an unknown device is sent: a version request and a checksum request.
// verify refuses it as update does.
TEST(UnknownDevice, IsSentNothingButTheIdentification) {
    for (const char* command : {"update", "verify"}) {
        SCOPED_TRACE(command);
        const ProcessResult result = RunDemo({"--mode-byte", "0x95", "--show-traffic", command});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, UNKNOWN_MODE_TEXT + std::string("traffic: 2 reports taken\n"));
    }
}

TEST(UpdateCommandCutOff, NamesTheStepThatWasUnderWay) {
    const ProcessResult result = RunDemo({"--unplug-after", "100", "update"});
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.err.find("Device Rom Update error!\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("block 5/35"), std::string::npos) << result.err;
}

// A failure reads as the update's for the same step, and the line after it says where.
TEST(VerifyCommand, ComparesEachBlockAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string text; // on standard output for a match, on standard error otherwise
        std::size_t lines;
        unsigned taken; // the identification's two, then checksum requests, nothing else
    };
    const Case cases[] = {
        {{"--flashed", "--show-traffic", "verify"}, 0, "All 35 blocks match release V1.23.", 1, 37},
        {{"--flashed", "--show-traffic", "--wrong-checksum-block", "7", "verify"},
         4,
         "Checksum error!\n1 of 35 blocks differ from release V1.23:\n"
         "block 7 at 0x08003C00: device 0x",
         3,
         37},
        {{"--show-traffic", "verify"},
         4,
         "Checksum error!\n35 of 35 blocks differ from release V1.23:",
         37,
         37},
        // Transfers 1 to 4 are the identification's. Transfer 14 is the answer for block 4: the
        // device is gone for the next request.
        {{"--flashed", "--show-traffic", "--unplug-after", "14", "verify"},
         3,
         "Device Checksum Read error!\n"
         "The checksum request for block 5 at 0x08003400 could not be sent: device gone.\n",
         2,
         7},
        // Transfer 13 is the request for block 4: its answer never comes.
        {{"--flashed", "--show-traffic", "--unplug-after", "13", "verify"},
         3,
         "Checksum error!\nThe answer to the checksum request for block 4 at 0x08003000 was not "
         "read: device gone.\n",
         2,
         7},
        // A device that does not answer the identification is not recognised: nothing more.
        {{"--flashed", "--show-traffic", "--never-answer", "--time-scale", "0.01", "verify"},
         1,
         "Unknow device !\nIt did not answer the version request: nothing was written.\n",
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProcessResult result = RunDemo(c.args);
        EXPECT_EQ(result.code, c.code) << result.err;
        const std::string& text = c.code == 0 ? result.out : result.err;
        EXPECT_EQ(text.find(c.text), 0u) << text;
        EXPECT_NE(result.err.find("traffic: " + std::to_string(c.taken) + " reports taken\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(Lines(text).size(), c.lines + (c.code == 0 ? 0 : 1)) << text;
    }
}

TEST(ListAndInfo, ShowTheDeviceAndWhyOneCannotBeOpened) {
    ProcessResult list = RunDemo({"--devices", "2", "--mode-byte", "0x95", "list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "sim:hid/1  0483:DF66  V1.22  mode 0x95  not recognised\n"
                        "sim:hid/2  0483:DF66  V1.22  mode 0x95  not recognised\n");

    const ProcessResult info = RunDemo({"info"});
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.out, "Device:  Brenlo Tarvex for Quindle\nPath:    sim:hid/1\nVersion: V1.22\n"
                        "Mode:    0x96\nRelease: V1.23\n");

    const ProcessResult denied = RunDemo({"--no-access", "list"});
    EXPECT_EQ(denied.code, 2);
    EXPECT_EQ(denied.out, "sim:hid/1  0483:DF66  cannot open: permission denied\n");
    ASSERT_EQ(Lines(denied.err).size(), 1u) << denied.err;
    // The hint is the port's own: the simulated device's here, the platform's in the program.
    EXPECT_NE(denied.err.find(sim::SimPort::SimulatedAccessHint().remedy), std::string::npos);

    for (const char* command : {"info", "update", "verify"}) {
        SCOPED_TRACE(command);
        const ProcessResult refused = RunDemo({"--no-access", command});
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.err.find("No access to sim:hid/1 (permission denied)"), 0u)
            << refused.err;
        EXPECT_EQ(refused.err.find("No device found"), std::string::npos);
    }

    const ProcessResult none = RunDemo({"--devices", "0", "list"});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err, "No device found.\n");
}

TEST(AllDevices, FourInParallelOneFailingEndsWithTheWorstCode) {
    const ProcessResult result = RunDemo(
        {"--devices", "4", "--only-device", "3", "--wrong-checksum-block", "7", "update", "--all"});
    EXPECT_EQ(result.code, 3);
    // With more than one device each confirmation is one line: its lines joined by spaces.
    std::string oneLine = testsupport::ExpectedSuccessText();
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    const std::string ok = ": " + oneLine;
    EXPECT_EQ(result.out, "sim:hid/1" + ok + "\nsim:hid/2" + ok + "\nsim:hid/4" + ok + "\n");
    EXPECT_NE(result.err.find("\nsim:hid/3: Checksum error!\n"), std::string::npos) << result.err;

    // Verify over the same setup: the device with the wrong checksum differs, code 4.
    const ProcessResult verify = RunDemo({"--devices", "4", "--flashed", "--only-device", "2",
                                          "--wrong-checksum-block", "7", "verify", "--all"});
    EXPECT_EQ(verify.code, 4);
    EXPECT_EQ(Lines(verify.out).size(), 3u) << verify.out;
    EXPECT_NE(verify.err.find("sim:hid/2: Checksum error! 1 of 35 blocks differ"),
              std::string::npos)
        << verify.err;
}

// With --all, only a device that answered with another mode byte is some other device, left
// alone. One that gave no answer may be the device stuck: it fails on its own, said on standard
// error even with --quiet, and the others are done as usual.
struct SilentDeviceCase {
    const char* name;
    std::vector<std::string> args; // after the demo's options for two devices, the second silent
    std::string out;               // standard output, exactly
};

void PrintTo(const SilentDeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentDeviceWithAll : public ::testing::TestWithParam<SilentDeviceCase> {};

TEST_P(SilentDeviceWithAll, IsAFailureOfItsOwnNotLeftAlone) {
    const SilentDeviceCase& c = GetParam();
    std::vector<std::string> args = {"--devices",      "2",         "--only-device", "2",
                                     "--never-answer", "--flashed", "--time-scale",  "0.01"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = RunDemo(args);
    EXPECT_EQ(result.code, 3) << result.err;
    EXPECT_EQ(result.out, c.out);
    const std::vector<std::string> err = Lines(result.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), "sim:hid/2: Unknow device ! It did not answer the version request: "
                          "nothing was written.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentDeviceWithAll,
    ::testing::Values(
        SilentDeviceCase{"UpdateQuiet", {"update", "--all", "--quiet", "--force"}, ""},
        SilentDeviceCase{"VerifyQuiet", {"verify", "--all", "--quiet"}, ""},
        SilentDeviceCase{
            "Verify", {"verify", "--all"}, "sim:hid/1: All 35 blocks match release V1.23.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SilentDeviceWithAll, FailsInJsonToo) {
    const ProcessResult result =
        RunDemo({"--devices", "2", "--only-device", "2", "--never-answer", "--flashed",
                 "--time-scale", "0.01", "--json", "verify", "--all"});
    EXPECT_EQ(result.code, 3);
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    const auto silent = ParseJsonObject(lines.at(1));
    ASSERT_TRUE(silent) << lines.at(1);
    EXPECT_EQ(silent->at("path"), "sim:hid/2");
    EXPECT_EQ(silent->at("result"), "failed");
    EXPECT_EQ(silent->at("exitCode"), "3");
    EXPECT_EQ(silent->at("recognised"), "false");
    EXPECT_EQ(silent->count("modeByte"), 0u);
    const auto answered = ParseJsonObject(lines.at(0));
    ASSERT_TRUE(answered) << lines.at(0);
    EXPECT_EQ(answered->at("result"), "ok");
}

TEST(Json, OneObjectPerDeviceWithItsFields) {
    const ProcessResult result = RunDemo({"--devices", "4", "--only-device", "2", "--mode-byte",
                                          "0x95", "--json", "update", "--all", "--force"});
    // --mode-byte applies to every device: all four are unrecognised and left alone, and
    // with no recognised device the code is that of no device.
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(Lines(result.err).back(), "No recognised device found.");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    for (const std::string& line : lines) {
        const auto fields = ParseJsonObject(line);
        ASSERT_TRUE(fields) << line;
        EXPECT_EQ(fields->at("result"), "skipped");
    }

    const ProcessResult update = RunDemo({"--json", "update"});
    ASSERT_EQ(update.code, 0);
    const auto fields = ParseJsonObject(Lines(update.out).at(0));
    ASSERT_TRUE(fields) << update.out;
    EXPECT_EQ(fields->at("path"), "sim:hid/1");
    EXPECT_EQ(fields->at("command"), "update");
    EXPECT_EQ(fields->at("result"), "ok");
    EXPECT_EQ(fields->at("exitCode"), "0");
    EXPECT_EQ(fields->at("message") + "\n", SuccessText());
    EXPECT_EQ(fields->at("deviceVersion"), "V1.23");
    EXPECT_EQ(fields->at("blocks"), "35");

    const ProcessResult unknown = RunDemo({"--mode-byte", "0x95", "--json", "update"});
    EXPECT_EQ(unknown.code, 1);
    const auto refused = ParseJsonObject(Lines(unknown.out).at(0));
    ASSERT_TRUE(refused) << unknown.out;
    EXPECT_EQ(refused->at("result"), "refused");
    EXPECT_EQ(refused->at("recognised"), "false");
    EXPECT_EQ(refused->at("modeByte"), "0x95");

    const ProcessResult verify =
        RunDemo({"--flashed", "--wrong-checksum-block", "7", "verify", "--json"});
    EXPECT_EQ(verify.code, 4);
    const auto verified = ParseJsonObject(Lines(verify.out).at(0));
    ASSERT_TRUE(verified) << verify.out;
    EXPECT_EQ(verified->at("differing"), "[7]");
    EXPECT_EQ(verified->at("result"), "differs");
    EXPECT_EQ(verified->at("step"), "checksum");

    const ProcessResult info = RunDemo({"info", "--json"});
    const auto identified = ParseJsonObject(Lines(info.out).at(0));
    ASSERT_TRUE(identified) << info.out;
    EXPECT_EQ(identified->at("version"), "V1.22");
    EXPECT_EQ(identified->at("modeByte"), "0x96");
    EXPECT_EQ(identified->at("recognised"), "true");
}

TEST(JsonReader, RefusesWhatIsNoObject) {
    for (const char* bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":1}x", "{\"a\":\"\n\"}",
                            "{\"a\":1,\"a\":2}", "[1]"})
        EXPECT_FALSE(ParseJsonObject(bad)) << bad;
    const auto good = ParseJsonObject("{\"a\":\"x\\ny\",\"b\":[1,2],\"c\":false,\"d\":-3}");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->at("a"), "x\ny");
    EXPECT_EQ(good->at("b"), "[1,2]");
}

} // namespace
