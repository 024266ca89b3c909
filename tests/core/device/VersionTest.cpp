// SPDX-License-Identifier: MIT
#include "device/Version.h"

#include "hid/HidPort.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(FormatVersion, MajorInHexAPointAndTwoHexDigits) {
    struct Case {
        std::uint16_t version;
        const char* shown;
    };
    const Case cases[] = {
        {0x0123, "V1.23"}, {0x1A05, "V1A.05"}, {0x0007, "V0.07"},
        {0x0200, "V2.00"}, {0xFFFF, "VFF.FF"}, {0x0000, "V0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tarvex::FormatVersion(c.version), c.shown) << std::hex << c.version;
}

// Every result reads differently in a message.
TEST(DescribeResult, OnePhrasePerResult) {
    const hid::Result results[] = {hid::Result::Ok,       hid::Result::Gone, hid::Result::TimedOut,
                                   hid::Result::NoAccess, hid::Result::Busy, hid::Result::Failed};
    std::set<std::string> phrases;
    for (hid::Result result : results)
        phrases.insert(hid::Describe(result));
    EXPECT_EQ(phrases.size(), std::size(results));
    EXPECT_STREQ(hid::Describe(hid::Result::NoAccess), "permission denied");
    EXPECT_STREQ(hid::Describe(hid::Result::TimedOut), "timed out");
}

} // namespace
