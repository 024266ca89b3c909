// main() of every test executable: a QApplication on the offscreen platform, then GoogleTest,
// with the framework put back to its normal state around every test.
#include "testsupport/Harness.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class FrameworkReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        AfxSetTimeScale(testsupport::DEFAULT_TIME_SCALE);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        AfxTestResetHooks();
        AfxJoinWorkerThreads();
        AfxSetTimeScale(1.0);
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // a display only when the caller asks for one
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrameworkReset);
    return RUN_ALL_TESTS();
}
