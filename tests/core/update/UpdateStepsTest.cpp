// SPDX-License-Identifier: MIT
// The table of update steps: every step's short name, how the update ends there and its closing
// message, exactly as the user sees them. The update's outcomes are checked against the same
// table in UpdateTest, step by step on the wire.
#include "update/UpdateSteps.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

using namespace tarvex;

namespace {

struct Expected {
    UpdateStep step;
    const char* name;
    UpdateEnd end;
    const char* caption;
    const char* text; // null where the run makes the text
};

const Expected kSteps[] = {
    {UpdateStep::None, "none", UpdateEnd::Succeeded, "OK", nullptr},
    {UpdateStep::VersionRequest, "version request", UpdateEnd::Failed, "Error",
     "Device version Read Error!"},
    {UpdateStep::ModeGate, "mode gate", UpdateEnd::Refused, "Error",
     "Device version is not Guide version\nCan't be Updated!"},
    {UpdateStep::EqualVersionGate, "equal version gate", UpdateEnd::Refused, "Error",
     "Device version is equal to File version\nCan't be Updated!"},
    {UpdateStep::HigherVersionGate, "higher version gate", UpdateEnd::Refused, "Error",
     "Device version is higher than File version\nCan't be Updated!"},
    {UpdateStep::Erase, "erase", UpdateEnd::Failed, "Error", "Device Rom Erase error!"},
    {UpdateStep::Data, "data", UpdateEnd::Failed, "Error", "Device Rom Update error!"},
    {UpdateStep::Program, "program", UpdateEnd::Failed, "Error", "Device Rom Write error!"},
    {UpdateStep::ChecksumRequest, "checksum request", UpdateEnd::Failed, "Error",
     "Device Checksum Read error!"},
    {UpdateStep::Checksum, "checksum", UpdateEnd::Failed, "Error", "Checksum error!"},
    {UpdateStep::ClosingVersion, "closing version", UpdateEnd::Failed, "Error",
     "Firmware version error!"},
    {UpdateStep::Stopped, "stopped", UpdateEnd::Failed, "Error", nullptr},
};

std::string TextOrNone(const char* text) {
    return text ? text : "(made by the run)";
}

TEST(UpdateSteps, EachStepHasItsNameEndAndClosingMessage) {
    ASSERT_EQ(std::size(kSteps), UPDATE_STEP_COUNT);
    for (const Expected& e : kSteps) {
        const UpdateStepInfo& info = StepInfo(e.step);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(info.step, e.step);
        EXPECT_STREQ(info.name, e.name);
        EXPECT_EQ(info.end, e.end);
        EXPECT_STREQ(info.caption, e.caption);
        EXPECT_EQ(TextOrNone(info.text), TextOrNone(e.text));
    }
}

TEST(UpdateSteps, NamesAndFixedTextsTellTheStepsApart) {
    std::set<std::string> names;
    std::set<std::string> texts;
    std::size_t fixedTexts = 0;
    for (const UpdateStepInfo& info : UPDATE_STEPS) {
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        if (info.text) {
            ++fixedTexts;
            texts.insert(info.text);
        }
    }
    // A message names its step: no two steps share a fixed text.
    EXPECT_EQ(texts.size(), fixedTexts);
}

} // namespace
