// SPDX-License-Identifier: MIT
// The simulated device's faults as the port's calls meet them on the bus: failed writes and
// reads, a device that goes, wrong checksums, a request the device refuses, a late answer and
// answers that take their time.
#include "SimBusFixture.h"

#include <chrono>

namespace {

using namespace simbustest;
using Report = hid::Report;

// The erase command of a block.
Report EraseOf(std::uint32_t block) {
    Report r = Command(0xE3);
    const std::uint32_t address = sim::BootLoader::kFlashBase + 1024u * block;
    for (int i = 0; i < 4; ++i)
        r[5 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    r[9] = static_cast<std::uint8_t>(block);
    return r;
}

TEST_F(SimBusTest, Faults) {
    struct Case {
        const char* name;
        sim::Faults faults;
        // Per step: write a version request, then read; expected outcomes.
        std::vector<std::pair<hid::Result, hid::Result>> steps;
    };
    auto with = [](auto set) {
        sim::Faults f;
        set(f);
        return f;
    };
    using R = hid::Result;
    const Case cases[] = {
        {"fail 2nd write",
         with([](sim::Faults& f) { f.failWriteAt = 2; }),
         {{R::Ok, R::Ok}, {R::Failed, R::Failed}, {R::Ok, R::Ok}}},
        {"fail 1st read",
         with([](sim::Faults& f) { f.failReadAt = 1; }),
         {{R::Ok, R::Failed}, {R::Ok, R::Ok}}},
        {"never answer",
         with([](sim::Faults& f) { f.neverAnswer = true; }),
         {{R::Ok, R::TimedOut}, {R::Ok, R::TimedOut}}},
        {"unplug after 2 reports",
         with([](sim::Faults& f) { f.unplugAfterReports = 2; }),
         {{R::Ok, R::Ok}, {R::Ok, R::Gone}, {R::Gone, R::Failed}}},
        {"unplug after 3 transfers",
         with([](sim::Faults& f) { f.unplugAfterTransfers = 3; }),
         {{R::Ok, R::Ok}, {R::Ok, R::Gone}}},
        {"unplug after 2 transfers",
         with([](sim::Faults& f) { f.unplugAfterTransfers = 2; }),
         {{R::Ok, R::Ok}, {R::Gone, R::Failed}}},
    };
    for (const Case& c : cases) {
        bus.Reset();
        const auto d = bus.PlugDevice(c.faults);
        auto h = OpenDevice(d);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const hid::Result wrote = h->Write(Command(0xE1));
            EXPECT_EQ(wrote, c.steps[i].first) << c.name << " step " << i;
            Report answer{};
            // A failed write is followed by no read, as the program does.
            const hid::Result read = wrote == R::Ok ? h->Read(answer, kBound) : R::Failed;
            EXPECT_EQ(read, c.steps[i].second) << c.name << " step " << i;
        }
    }
}

// The device model's refusal reaches the port as a failed write, logged as one; the device
// stays, and answers the requests around it.
TEST_F(SimBusTest, ARequestTheDeviceRefusesFailsItsWrite) {
    sim::Faults faults;
    faults.refused = {sim::BlockRequest::Erase, 1, 0};
    const auto d = bus.PlugDevice(faults);
    auto h = OpenDevice(d);
    Report answer{};
    EXPECT_EQ(h->Write(EraseOf(0)), hid::Result::Ok);
    EXPECT_EQ(h->Read(answer, kBound), hid::Result::Ok);
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ(h->Write(Report{}), hid::Result::Ok);
    EXPECT_EQ(h->Write(EraseOf(1)), hid::Result::Failed);
    const std::vector<sim::Transfer> log = bus.Traffic();
    ASSERT_FALSE(log.empty());
    EXPECT_FALSE(log.back().ok);
    EXPECT_EQ(log.back().bytes, EraseOf(1));
    EXPECT_EQ(h->Write(Command(0xE1)), hid::Result::Ok);
    EXPECT_EQ(h->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE1); // the version's answer: the refused erase left none behind
    EXPECT_TRUE(bus.IsPlugged(d));
}

// A device that goes away after a named request takes it, answers nothing and is gone: the
// version requests before it, which a count of reports would take in, bring it no nearer.
TEST_F(SimBusTest, ADeviceGoneAfterANamedRequestTakesItAndAnswersNothing) {
    sim::Faults faults;
    faults.unplugAfter = {sim::BlockRequest::Erase, 0, 0};
    const auto d = bus.PlugDevice(faults);
    auto h = OpenDevice(d);
    Report answer{};
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(h->Write(Command(0xE1)), hid::Result::Ok);
        ASSERT_EQ(h->Read(answer, kBound), hid::Result::Ok);
    }
    EXPECT_EQ(h->Write(EraseOf(0)), hid::Result::Ok);
    EXPECT_EQ(h->Read(answer, kBound), hid::Result::Gone);
    EXPECT_FALSE(bus.IsPlugged(d));
}

// The late answer is the one to a program command (0xE4), the second answer: the read that
// waits for it fails, and the answer comes afterwards to every handle open at that moment, one
// opened after the command included, but not to one opened after it came.
TEST_F(SimBusTest, LateAnswerFailsItsReadAndComesToTheHandlesOpenWhenItComes) {
    sim::Faults faults;
    faults.lateAnswerAt = 2;
    const auto d = bus.PlugDevice(faults);
    auto held = OpenDevice(d);
    Report answer{};
    ASSERT_EQ(held->Write(Command(0xE1)), hid::Result::Ok);
    ASSERT_EQ(held->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE1);
    ASSERT_EQ(held->Write(Command(0xE4)), hid::Result::Ok);
    auto before = OpenDevice(d); // opened before the answer comes
    EXPECT_EQ(held->Read(answer, kBound), hid::Result::TimedOut);

    ASSERT_EQ(held->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE4);
    ASSERT_EQ(before->Read(answer, std::chrono::milliseconds(0)), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE4);

    auto after = OpenDevice(d);
    ASSERT_EQ(after->Write(Command(0xE1)), hid::Result::Ok);
    ASSERT_EQ(after->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE1);
    ASSERT_EQ(held->Read(answer, kBound), hid::Result::Ok);
    EXPECT_EQ(answer[2], 0xE1);
    EXPECT_EQ(held->Read(answer, std::chrono::milliseconds(0)), hid::Result::TimedOut);
}

TEST_F(SimBusTest, AnswerDelay) {
    sim::Faults slow;
    slow.answerDelayUs = 3'600'000'000u; // an hour at scale 1: never within this test
    const auto d = bus.PlugDevice(slow);
    auto h = OpenDevice(d);
    Report answer{};
    ASSERT_EQ(h->Write(Command(0xE1)), hid::Result::Ok);
    EXPECT_EQ(h->Read(answer, std::chrono::milliseconds(0)), hid::Result::TimedOut);

    sim::Faults brief;
    brief.answerDelayUs = 1000;
    brief.reportDelayUs = 1000;
    bus.SetFaults(d, brief);
    h = OpenDevice(d);
    ASSERT_EQ(h->Write(Command(0xE1)), hid::Result::Ok);
    EXPECT_EQ(h->Read(answer, std::chrono::milliseconds(60'000)), hid::Result::Ok);
}

} // namespace
