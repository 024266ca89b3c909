// SPDX-License-Identifier: MIT
// The table of update steps tells the steps apart: no two share a name or a fixed text. The
// texts themselves, exactly as the user sees them, are checked in UpdateTest, step by step on
// the wire, against the table and against the literal words.
#include "update/UpdateSteps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tarvex;

namespace {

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
