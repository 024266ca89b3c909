// SPDX-License-Identifier: MIT
// The hand-off to the UI thread: calls posted from other threads run on the UI thread, in the
// order each thread posted them, also while a call runs a nested event loop.
#include "UiQueue.h"

#include "qttest/Pump.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace qttest;

namespace {

TEST(UiQueue, CallsFromOtherThreadsRunOnTheUiThreadInPostingOrder) {
    uiqt::UiQueue queue;
    constexpr int THREADS = 3;
    constexpr int CALLS = 500;
    std::vector<std::vector<int>> seen(THREADS);
    bool allOnUiThread = true;
    QThread* const ui = QThread::currentThread();
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < CALLS; ++i)
                queue.Post([&, t, i] {
                    allOnUiThread = allOnUiThread && QThread::currentThread() == ui;
                    seen[t].push_back(i);
                });
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& s : seen)
            if (s.size() != CALLS) return false;
        return true;
    }));
    EXPECT_TRUE(allOnUiThread);
    for (int t = 0; t < THREADS; ++t) {
        SCOPED_TRACE(t);
        for (int i = 0; i < CALLS; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST(UiQueue, CallsBehindOneInANestedLoopRunInsideItInOrder) {
    uiqt::UiQueue queue;
    std::vector<int> order;
    queue.Post([&] {
        order.push_back(1);
        // As a message box does: a loop of its own, ended once the calls behind have run.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (order.size() == 3) loop.quit();
        });
        poll.start(0);
        loop.exec();
        order.push_back(4);
    });
    queue.Post([&] { order.push_back(2); });
    queue.Post([&] { order.push_back(3); });
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

} // namespace
