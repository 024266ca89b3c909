// SPDX-License-Identifier: MIT
// SIGTERM, SIGHUP and SIGINT sent to the process reach the window through EndSignals, as the
// program connects them: with no update the window ends at once; in the middle of the blocks it
// ends once the update has ended, with the whole release on the device and no closing message
// waited for (nobody may be there to dismiss it).
#include "qttest/WindowOnBus.h"

#include "uiqt/EndSignals.h"

#include "update/Payload.h"

#include <QTest>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>

#include <unistd.h>

using namespace qttest;

namespace {

struct SignalCase {
    const char* name;
    int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

const SignalCase SIGNALS[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};

class EndSignal : public FrozenWindowOnBus, public ::testing::WithParamInterface<SignalCase> {
protected:
    // The window as the program shows it, its end tied to the signals.
    void OpenTiedToSignals() {
        Open();
        ASSERT_TRUE(m_signals.IsInstalled());
        QObject::connect(&m_signals, &uiqt::EndSignals::received, &Window(),
                         &uiqt::MainWindow::EndProgram);
    }

private:
    uiqt::EndSignals m_signals;
};

TEST_P(EndSignal, EndsAnIdleWindowAtOnce) {
    OpenTiedToSignals();
    ::kill(::getpid(), GetParam().signalNumber);
    ASSERT_TRUE(PumpUntil([this] { return Finished().has_value(); }));
    EXPECT_EQ(*Finished(), QDialog::Rejected);
    EXPECT_FALSE(Window().IsMonitorRunning());
}

TEST_P(EndSignal, InTheMiddleOfTheBlocksEndsOnceTheUpdateHasEnded) {
    // Full-speed timing: a report and an answer take a millisecond each on this bus's scale.
    sim::Faults fullSpeed = UpdatableDevice();
    fullSpeed.reportDelayUs = 100'000;
    fullSpeed.answerDelayUs = 100'000;
    const sim::InterfaceId device = bus.PlugDevice(fullSpeed);
    OpenTiedToSignals();
    ShowRecognised();
    ModalWatch watch(&ModalWatch::PressOk);
    int barAtTheEnd = -1;
    QObject::connect(&Window(), &QDialog::finished, [&] { barAtTheEnd = Bar()->value(); });

    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([this] { return Bar()->value() >= 3; }));
    ASSERT_LT(Bar()->value(), static_cast<int>(tarvex::BLOCK_COUNT));
    ::kill(::getpid(), GetParam().signalNumber);
    ASSERT_TRUE(PumpUntil([this] { return Finished().has_value(); }));

    EXPECT_EQ(barAtTheEnd, static_cast<int>(tarvex::PROGRESS_STEPS));
    EXPECT_TRUE(watch.Boxes().empty());
    const auto flash = bus.ReadFlash(device, tarvex::APP_FLASH_BASE,
                                     std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), tarvex::FIRMWARE_IMAGE));
    // The system's hold, taken for the blocks, is gone with the update.
    const auto holds = inhibitor.Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_TRUE(holds[0].releasedAt.has_value());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::ValuesIn(SIGNALS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
