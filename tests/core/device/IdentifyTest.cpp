// SPDX-License-Identifier: MIT
// The identification exchange on a device just found: which mode bytes are recognised, what is
// sent when a step fails, and the exact checksum request.
#include "device/Identify.h"

#include "testsupport/Wire.h"

#include "testsupport/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace tarvex;
using namespace testsupport;

class IdentifyTest : public ::testing::Test {
protected:
    IdentifyTest() { bus.SetTimeScale(0.01); }

    Identity Identify(const sim::Faults& faults) {
        bus.PlugDevice(faults);
        EXPECT_EQ(link.FindDevice(), WalkResult::Found);
        return IdentifyDevice(link);
    }

    sim::SimBus bus;
    sim::SimPort port{bus};
    BootLoaderLink link{port};
};

struct ModeCase {
    std::uint8_t modeByte;
    bool recognised;
};

class IdentifyModeTest : public IdentifyTest, public ::testing::WithParamInterface<ModeCase> {};

// Only the low four bits of the mode byte count.
TEST_P(IdentifyModeTest, RecognisedByTheModeByte) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(IsRecognisedMode(c.modeByte), c.recognised);
    const Identity identity = Identify(DeviceFaults(0x0123, c.modeByte));
    EXPECT_EQ(identity.recognised, c.recognised);
    EXPECT_TRUE(identity.versionRead);
    EXPECT_EQ(identity.version, 0x0123);
    EXPECT_EQ(identity.modeByte, c.modeByte);
}

INSTANTIATE_TEST_SUITE_P(ModeBytes, IdentifyModeTest,
                         ::testing::Values(ModeCase{0x06, true}, ModeCase{0x16, true},
                                           ModeCase{0xF6, true}, ModeCase{0x96, true},
                                           ModeCase{0x00, false}, ModeCase{0x07, false},
                                           ModeCase{0x60, false}),
                         testsupport::ModeByteCaseName());

TEST_F(IdentifyTest, VersionRequestThenWholeImageChecksumRequest) {
    const Identity identity = Identify(DeviceFaults(0x0123, 0x96));
    EXPECT_TRUE(identity.recognised);
    const auto traffic = bus.Traffic();
    ASSERT_EQ(traffic.size(), 4u);
    EXPECT_TRUE(IsVersionRequest(traffic[0]));
    EXPECT_TRUE(IsRead(traffic[1]) && traffic[1].ok);
    EXPECT_EQ(Span(traffic[2], 0, 9),
              (Bytes{0x00, 0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0x20, 0x00, 0x08, 0x23}));
    // Its answer is read and dropped.
    EXPECT_TRUE(IsRead(traffic[3]) && traffic[3].ok);
}

// A step that fails: what reaches the device and what the identity says.
struct Failure {
    const char* name;
    sim::Faults faults;
    bool checksumRequestSent;
    bool versionRead;
    bool recognised;
};

// Test names and failure messages show the case by its name.
void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.name;
}

sim::Faults With(void (*change)(sim::Faults&)) {
    sim::Faults faults = DeviceFaults(0x0123, 0x96);
    change(faults);
    return faults;
}

class IdentifyFailureTest : public IdentifyTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(IdentifyFailureTest, OutcomeOfAFailedStep) {
    const Failure& c = GetParam();
    const Identity identity = Identify(c.faults);
    EXPECT_EQ(identity.recognised, c.recognised);
    EXPECT_EQ(identity.versionRead, c.versionRead);
    if (c.versionRead) {
        EXPECT_EQ(identity.version, 0x0123);
    }
    const auto traffic = bus.Traffic();
    EXPECT_EQ(Only(traffic, IsVersionRequest).size(), 1u);
    EXPECT_EQ(Only(traffic, IsChecksumRequest).size(), c.checksumRequestSent ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, IdentifyFailureTest,
    ::testing::Values(
        Failure{"VersionWrite", With([](sim::Faults& f) { f.failWriteAt = 1; }), false, false,
                false},
        Failure{"VersionRead", With([](sim::Faults& f) { f.failReadAt = 1; }), true, false, false},
        Failure{"ChecksumWrite", With([](sim::Faults& f) { f.failWriteAt = 2; }), true, true,
                false},
        // The checksum answer is never looked at: without it the device is still recognised.
        Failure{"ChecksumRead", With([](sim::Faults& f) { f.failReadAt = 2; }), true, true, true},
        Failure{"Silent", With([](sim::Faults& f) { f.neverAnswer = true; }), true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
