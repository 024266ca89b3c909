// SPDX-License-Identifier: MIT
#include "device/Version.h"

#include "hid/HidPort.h"

#include <gtest/gtest.h>

#include <chrono>

#include <set>
#include <string>

namespace {

// Checks the texts a user is shown for a firmware version and for the result of a HID call. Each
// test runs a table of inputs against exact strings, so any change of wording, padding or
// punctuation in the formatters fails here. The tests share no state and need no port.
TEST(FormatVersion, MajorInHexAPointAndTwoHexDigits) {
    struct Case {
        std::uint16_t version;
        const char* shown;
    };
    const Case cases[] = {
        {0x0123, "V1.23"}, {0x1A05, "V1A.05"}, {0x0007, "V0.07"},
        {0x0200, "V2.00"}, {0xFFFF, "VFF.FF"}, {0x0000, "V0.00"},
    };
    // The high byte is printed unpadded and the low byte padded to two digits: 0x0007 gives
    // "V0.07", 0x1A05 gives "V1A.05".
    for (const Case& c : cases)
        EXPECT_EQ(tarvex::FormatVersion(c.version), c.shown) << std::hex << c.version;
}

// Every result reads differently in a message.
TEST(DescribeResult, OnePhrasePerResult) {
    const hid::Result results[] = {hid::Result::Ok,       hid::Result::Gone, hid::Result::TimedOut,
                                   hid::Result::NoAccess, hid::Result::Busy, hid::Result::Failed};
    // A set drops duplicates, so two results sharing a phrase would leave it smaller than the
    // array. A new result must be added to the array by hand to be covered.
    std::set<std::string> phrases;
    for (hid::Result result : results)
        phrases.insert(hid::Describe(result));
    EXPECT_EQ(phrases.size(), std::size(results));
    EXPECT_STREQ(hid::Describe(hid::Result::NoAccess), "permission denied");
    EXPECT_STREQ(hid::Describe(hid::Result::TimedOut), "timed out");
}

// A message says what happened and, where the system gave one, its own code and text.
TEST(ExplainResult, KindWithTheSystemsReason) {
    using hid::Result;
    struct Case {
        Result result;
        // Shows up only in the timed-out texts, where 2000 ms reads "2 s" and 250 ms stays "250
        // ms".
        std::chrono::milliseconds bound;
        const char* text;
    };
    // An empty system text drops the colon as well, and a result without a source shows its text
    // alone, with no code.
    const Case cases[] = {
        {Result(Result::Gone, Result::Source::Errno, 19, "No such device"),
         {},
         "device gone (errno 19: No such device)"},
        {Result(Result::NoAccess, Result::Source::LastError, 5, ""), {}, "denied (error 5)"},
        {Result(Result::NoAccess, Result::Source::LastError, 5, "Access is denied."),
         {},
         "denied (error 5: Access is denied.)"},
        {Result::TimedOut, std::chrono::milliseconds(2000), "timed out after 2 s"},
        {Result::TimedOut, std::chrono::milliseconds(250), "timed out after 250 ms"},
        {Result::Gone, {}, "device gone"},
        {Result(Result::Failed, Result::Source::None, 0, "no thread"), {}, "failed (no thread)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hid::Explain(c.result, c.bound), c.text);
}

} // namespace
