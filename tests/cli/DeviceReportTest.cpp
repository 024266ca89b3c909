// SPDX-License-Identifier: MIT
// The command line's reporting, with no device: the exit code and JSON step of every way an
// update can end, how the results of several devices are printed and summed up, and the list.
#include "DeviceReport.h"
#include "JsonCheck.h"

#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "update/UpdateSteps.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

using namespace cli;
using tarvex::UpdateStep;

namespace {

// Feeds hand-made outcomes, identities and results to the reporting and checks the text, JSON and
// exit codes it makes of them. UpdateResult and UnknownDeviceResult turn what happened to one
// device into a DeviceResult; ReportResults prints a list of those and returns the code for the
// whole run. ListReport works the other way round: it prints while interfaces are added and keeps
// its hints until End. String streams stand in for standard output and standard error, so the
// tests can tell which of the two a line went to.
TEST(UpdateResult, EachStepEndsWithItsCodeAndNamesItself) {
    struct Case {
        UpdateStep step;
        int code;
        const char* result;
    };
    const Case cases[] = {
        {UpdateStep::None, EXIT_DONE, "ok"},
        {UpdateStep::VersionRequest, EXIT_FAILED, "failed"},
        {UpdateStep::ModeGate, EXIT_REFUSED, "refused"},
        {UpdateStep::EqualVersionGate, EXIT_REFUSED, "refused"},
        {UpdateStep::HigherVersionGate, EXIT_REFUSED, "refused"},
        {UpdateStep::Erase, EXIT_FAILED, "failed"},
        {UpdateStep::Data, EXIT_FAILED, "failed"},
        {UpdateStep::Program, EXIT_FAILED, "failed"},
        {UpdateStep::ChecksumRequest, EXIT_FAILED, "failed"},
        {UpdateStep::Checksum, EXIT_FAILED, "failed"},
        {UpdateStep::ClosingVersion, EXIT_FAILED, "failed"},
        {UpdateStep::Stopped, EXIT_FAILED, "failed"},
    };
    // A step added to the enumeration without a row here stops the test, so a new way to end needs
    // its code and result decided.
    ASSERT_EQ(std::size(cases), tarvex::UPDATE_STEP_COUNT);
    for (const Case& c : cases) {
        const tarvex::UpdateStepInfo& info = tarvex::StepInfo(c.step);
        SCOPED_TRACE(info.name);
        tarvex::UpdateOutcome outcome;
        outcome.failedStep = c.step;
        outcome.caption = info.caption;
        // Steps with a null text have no fixed message; a placeholder takes its place, and the
        // check below shows that the outcome's text is passed on unchanged.
        outcome.text = info.text ? info.text : "made by the run";
        tarvex::Release release = tarvex::BuiltInRelease();
        // The version is read as hex digits, high byte before the dot: 0x0200 is V2.00.
        release.version = 0x0200;
        const DeviceResult result = UpdateResult("dev", outcome, std::nullopt, release);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, outcome.text);

        std::ostringstream out, err;
        Console console(out, err, false, false);
        Options options;
        options.json = true;
        EXPECT_EQ(ReportResults(console, options, {result}, "update"), c.code);
        // Drops the newline after the object, since the parser refuses anything behind the closing
        // brace. With no output at all the length wraps round, substr still gives an empty text,
        // and the ASSERT reports it.
        const auto fields = clitest::ParseJsonObject(out.str().substr(0, out.str().size() - 1));
        ASSERT_TRUE(fields) << out.str();
        EXPECT_EQ(fields->at("step"), info.name);
        EXPECT_EQ(fields->at("result"), c.result);
        // A version that was not read is left out altogether, not written as null.
        EXPECT_EQ(fields->count("deviceVersion"), 0u);
        EXPECT_EQ(fields->at("release"), "V2.00"); // the release handed over
        // The outcome carries no transfer failure, so there is no reason to give.
        EXPECT_EQ(fields->count("reason"), 0u);
    }
}

// Beside the step's own message, the system's reason for the transfer that failed, in the text
// and in the JSON.
TEST(UpdateResult, AFailedTransferSaysWhatTheSystemSaid) {
    struct Case {
        hid::Result failure;
        const char* reason;
        long long code; // -1: none
    };
    // The source decides how the number is labelled: Errno 19 becomes "errno 19", LastError 5
    // becomes "error 5". A plain TimedOut has no system number, so its text has no brackets.
    const Case cases[] = {
        {hid::Result::TimedOut, "timed out after 2 s", -1},
        {hid::Result(hid::Result::Gone, hid::Result::Source::Errno, 19, "No such device"),
         "device gone (errno 19: No such device)", 19},
        {hid::Result(hid::Result::NoAccess, hid::Result::Source::LastError, 5, ""),
         "denied (error 5)", 5},
    };
    for (const Case& c : cases) {
        tarvex::UpdateOutcome outcome;
        outcome.failedStep = UpdateStep::Erase;
        outcome.caption = "Error";
        outcome.text = tarvex::StepInfo(UpdateStep::Erase).text;
        outcome.failure = c.failure;
        const DeviceResult result =
            UpdateResult("dev", outcome, std::nullopt, tarvex::BuiltInRelease());
        // The reason goes on a line of its own below the step's message.
        EXPECT_EQ(result.message, std::string("Device Rom Erase error!\n") + c.reason);
        // Taken straight from the result, not from printed output, so there is no newline to cut
        // off.
        const auto fields = clitest::ParseJsonObject(result.json.Text());
        ASSERT_TRUE(fields) << result.json.Text();
        EXPECT_EQ(fields->at("reason"), c.reason);
        // The parser keeps numbers as their digits, hence the comparison with a string. Without a
        // system number the field must be absent, not -1.
        if (c.code >= 0)
            EXPECT_EQ(fields->at("systemCode"), std::to_string(c.code));
        else
            EXPECT_EQ(fields->count("systemCode"), 0u);
    }
}

// A device the identification did not recognise: refused on its own; with --all left alone
// only when it answered with another mode byte, and a failure when it did not answer, or
// answered with the device's mode byte but did not take the checksum request.
TEST(UnknownDeviceResult, WithAllOnlyAnotherModeByteIsLeftAlone) {
    struct Case {
        const char* name;
        bool versionRead;
        std::uint8_t modeByte;
        bool all;
        bool skipped;
        int code;
    };
    // versionRead has to count before the mode byte: in the "no answer" rows the byte is 0x00,
    // which also differs from 0x96, yet with --all they must fail and not be skipped. Without
    // --all the code is EXIT_REFUSED in both rows, whatever the device answered.
    const Case cases[] = {
        {"another mode byte, --all", true, 0x95, true, true, EXIT_DONE},
        {"no answer, --all", false, 0x00, true, false, EXIT_FAILED},
        {"the device's mode byte, no checksum answer, --all", true, 0x96, true, false, EXIT_FAILED},
        {"another mode byte", true, 0x95, false, false, EXIT_REFUSED},
        {"no answer", false, 0x00, false, false, EXIT_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvex::Identity identity;
        identity.versionRead = c.versionRead;
        identity.modeByte = c.modeByte;
        const DeviceResult result = UnknownDeviceResult("p", identity, c.all);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.code, c.code);
        // rfind with position 0 tests only the start of the message, so details may follow.
        EXPECT_EQ(result.message.rfind("Unknow device !", 0), 0u) << result.message;
    }
}

// Fills in only what the text output needs; the JSON part stays as constructed.
DeviceResult Result(const char* path, int code, const char* message, bool skipped = false) {
    DeviceResult result;
    result.path = path;
    result.code = code;
    result.message = message;
    result.skipped = skipped;
    return result;
}

TEST(ReportResults, AllDevicesOneLineEachTheWorstCodeLeftAloneOnesAside) {
    std::ostringstream out, err;
    Console console(out, err, false, false);
    Options options;
    options.all = true;
    const int code =
        ReportResults(console, options,
                      {Result("a", EXIT_DONE, "Done\nwell"), Result("b", EXIT_REFUSED, "No", true),
                       Result("c", EXIT_REFUSED, "Refused\nhere"), Result("d", EXIT_DONE, "Fine")},
                      "update");
    // Of the codes that count, a and d are done and c is refused, so the run is refused.
    EXPECT_EQ(code, EXIT_REFUSED);
    // Line breaks inside a message become spaces, which keeps one line per device. The skipped b
    // is on standard output in spite of its refused code.
    EXPECT_EQ(out.str(), "a: Done well\nb: No\nd: Fine\n");
    // Only c, refused and not skipped, goes to standard error.
    EXPECT_EQ(err.str(), "c: Refused here\n");

    // Fresh streams, so the first report's lines do not mix with the second's.
    std::ostringstream noneOut, noneErr;
    Console none(noneOut, noneErr, false, false);
    // A skipped device's code does not count: the only entry holds EXIT_FAILED, yet the run ends
    // as if no device had been there.
    EXPECT_EQ(ReportResults(none, options, {Result("a", EXIT_FAILED, "Skip", true)}, "update"),
              EXIT_NO_DEVICE);
    EXPECT_EQ(noneErr.str(), "No recognised device found.\n");
}

// Each interface is on standard output as soon as it has been looked at; the hints for those
// that may not be opened come at the end, on standard error.
TEST(ListReport, PrintsEachInterfaceAtOnceAndTheHintsAtTheEnd) {
    sim::SimBus bus;
    sim::SimPort port(bus);
    std::ostringstream out, err;
    Console console(out, err, false, false);
    Options options;
    ListReport report(console, options, port);

    ListedInterface denied;
    denied.info = {"hid/1", 0x0483, 0xDF66};
    denied.walk = tarvex::WalkResult::NoAccess;
    denied.openResult = hid::Result::NoAccess;
    report.Add(denied);
    // Checked before End is called, which proves that the line does not wait for the other
    // interfaces.
    EXPECT_EQ(out.str(), "hid/1  0483:DF66  cannot open: permission denied\n");
    EXPECT_EQ(err.str(), "");

    ListedInterface found;
    found.info = {"hid/2", 0x0483, 0xDF66};
    found.walk = tarvex::WalkResult::Found;
    // 0x0122 is listed as V1.22, its hex digits, not as decimal 34 after the dot.
    found.identity = {false, true, 0x0122, 0x95};
    report.Add(found);
    EXPECT_EQ(out.str(), "hid/1  0483:DF66  cannot open: permission denied\n"
                         "hid/2  0483:DF66  V1.22  mode 0x95  not recognised\n");
    // The hint for hid/1 is still held back after a second interface has been added.
    EXPECT_EQ(err.str(), "");

    // An interface that could not be opened does not make the listing fail.
    EXPECT_EQ(report.End(), EXIT_DONE);
    // The expected text comes from NoAccessHint itself, so this fixes when, where and how often
    // the hint appears, not its wording.
    EXPECT_EQ(err.str(), NoAccessHint("hid/1", hid::Result::NoAccess, port) + "\n");
}

} // namespace
