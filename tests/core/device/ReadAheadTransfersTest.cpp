// SPDX-License-Identifier: MIT
// The Windows port's writes and reads against a model of one handle's queue in Wine's HID class
// driver, which serves a read in two steps: it looks for a queued report, and finding none it
// queues the read. The model lets the device's answers arrive at the worst moment, between the
// two steps of a read that found the queue empty, or else while a read waits. A read started
// after its command then misses the answer, as it did under load.
#include "ReadAheadTransfers.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;

hid::Report Numbered(std::uint8_t number) {
    hid::Report report{};
    report[1] = number;
    return report;
}

class QueuedRead;

// One handle's queue, and a device that answers each report it is told to answer.
struct ClassDriverQueue {
    std::deque<hid::Report> queued;   // reached the queue, taken by no read yet
    std::deque<hid::Report> inFlight; // sent by the device, not in the queue yet
    QueuedRead* waiting = nullptr;    // a read queued to wait for the next report
    int readsStarted = 0;
    bool answerWrites = true;

    void Arrive();
    void EndWaitingReadAsItsThreadEnds();
    hid::Result Write(const hid::Report& report) {
        if (answerWrites) inFlight.push_back(Numbered(static_cast<std::uint8_t>(report[1] + 100)));
        return hid::Result::Ok;
    }
};

class QueuedRead : public hid::PendingRead {
public:
    explicit QueuedRead(ClassDriverQueue& queue) : m_queue(queue) {
        ++m_queue.readsStarted;
        if (TakeQueued()) return;
        m_queue.Arrive(); // between the two steps: what arrives now is queued, not given to us
        m_queue.waiting = this;
    }
    ~QueuedRead() override {
        if (m_queue.waiting == this) m_queue.waiting = nullptr;
    }
    QueuedRead(const QueuedRead&) = delete;
    QueuedRead& operator=(const QueuedRead&) = delete;

    // The bound passes without real time: what is in flight arrives, and that is all.
    bool Wait(std::chrono::milliseconds) override {
        if (!Ended()) m_queue.Arrive();
        return Ended();
    }
    void Cancel() override {
        if (m_queue.waiting == this) m_queue.waiting = nullptr;
    }
    bool EndedOnItsOwn() override { return m_endedByThreadExit; }
    std::optional<hid::Result> Outcome(hid::Report& report, bool cancelledHere) override {
        if (m_endedByThreadExit) return std::nullopt;
        if (!m_report) return cancelledHere ? hid::Result::TimedOut : hid::Result::Failed;
        report = *m_report;
        return hid::Result::Ok;
    }

    void Give(const hid::Report& report) { m_report = report; }
    void EndAsItsThreadEnds() { m_endedByThreadExit = true; }
    bool TakeQueued() {
        if (m_queue.queued.empty()) return false;
        Give(m_queue.queued.front());
        m_queue.queued.pop_front();
        return true;
    }

private:
    bool Ended() const { return m_report || m_endedByThreadExit; }

    ClassDriverQueue& m_queue;
    std::optional<hid::Report> m_report;
    bool m_endedByThreadExit = false;
};

void ClassDriverQueue::Arrive() {
    while (!inFlight.empty()) {
        queued.push_back(inFlight.front());
        inFlight.pop_front();
        if (QueuedRead* read = std::exchange(waiting, nullptr)) read->TakeQueued();
    }
}

void ClassDriverQueue::EndWaitingReadAsItsThreadEnds() {
    if (QueuedRead* read = std::exchange(waiting, nullptr)) read->EndAsItsThreadEnds();
}

class ReadAheadTransfersTest : public ::testing::Test {
protected:
    ClassDriverQueue queue;
    hid::ReadAheadTransfers transfers{
        [this] { return std::make_unique<QueuedRead>(queue); },
        [this](const hid::Report& report) { return queue.Write(report); }};

    // One command and its answer.
    hid::Result Exchange(std::uint8_t command, hid::Report& answer) {
        const hid::Result written = transfers.Write(Numbered(command));
        if (written != hid::Result::Ok) return written;
        return transfers.Read(answer, 2s);
    }
};

TEST_F(ReadAheadTransfersTest, EachAnswerReachesTheReadOfItsCommand) {
    // The erase, the data and the programming of a few blocks in a row, each answered.
    for (std::uint8_t command = 1; command <= 35; ++command) {
        hid::Report answer{};
        ASSERT_EQ(Exchange(command, answer), hid::Result::Ok) << "command " << int(command);
        EXPECT_EQ(answer[1], command + 100);
    }
    EXPECT_TRUE(queue.queued.empty());
}

TEST_F(ReadAheadTransfersTest, ReportsWithoutAnswerLeaveOneReadWaitingForTheNextAnswer) {
    queue.answerWrites = false;
    for (std::uint8_t keepAlive = 1; keepAlive <= 3; ++keepAlive)
        ASSERT_EQ(transfers.Write(Numbered(keepAlive)), hid::Result::Ok);
    queue.answerWrites = true;
    hid::Report answer{};
    ASSERT_EQ(Exchange(7, answer), hid::Result::Ok);
    EXPECT_EQ(answer[1], 107);
    EXPECT_EQ(queue.readsStarted, 1);
}

TEST_F(ReadAheadTransfersTest, AnAnswerTooLateForItsReadIsTheNextReadsReport) {
    queue.answerWrites = false;
    hid::Report answer{};
    EXPECT_EQ(Exchange(1, answer), hid::Result::TimedOut);
    EXPECT_EQ(queue.waiting, nullptr);       // the read that ran out was cancelled
    queue.inFlight.push_back(Numbered(101)); // the late answer, queued with no read waiting
    queue.Arrive();
    EXPECT_EQ(transfers.Read(answer, 0ms), hid::Result::Ok);
    EXPECT_EQ(answer[1], 101);
}

// The thread that posted the read with a keep-alive ends, and Windows cancels its read: the
// next command's answer needs a read posted before it goes out, not after.
TEST_F(ReadAheadTransfersTest, AReadTheSystemEndedOnItsOwnIsPostedAgainBeforeTheNextCommand) {
    queue.answerWrites = false;
    ASSERT_EQ(transfers.Write(Numbered(1)), hid::Result::Ok);
    queue.EndWaitingReadAsItsThreadEnds();
    queue.answerWrites = true;
    hid::Report answer{};
    ASSERT_EQ(Exchange(4, answer), hid::Result::Ok);
    EXPECT_EQ(answer[1], 104);
    EXPECT_EQ(queue.readsStarted, 2);
}

} // namespace
