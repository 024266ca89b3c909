// SPDX-License-Identifier: MIT
// Every way the window ends stops the monitor, woken from its wait at once, and the window
// goes at once; a close asked for during an update waits for the update's end and its box.
#include "qttest/WindowOnBus.h"

#include "update/Payload.h"

#include <QTest>

#include <algorithm>
#include <tuple>

using namespace qttest;

namespace {

enum class EndBy { CloseButton, Enter, Escape };

struct Ending {
    const char* what;
    EndBy how;
    int result;
};

void End(QWidget& window, EndBy how) {
    switch (how) {
    case EndBy::CloseButton:
        window.close();
        break;
    case EndBy::Enter:
        QTest::keyClick(&window, Qt::Key_Return);
        break;
    case EndBy::Escape:
        QTest::keyClick(&window, Qt::Key_Escape);
        break;
    }
}

const Ending ENDINGS[] = {
    {"CloseButton", EndBy::CloseButton, QDialog::Rejected},
    {"Enter", EndBy::Enter, QDialog::Accepted},
    {"Escape", EndBy::Escape, QDialog::Rejected},
};

// Each ending while no update runs, in two states of the monitor. Idle: a monitor that only
// its stop can wake, so the end returns only because the stop woke it. With a device: a device
// held, the monitor between keep-alives.
class EndsBetweenUpdates
    : public WindowOnBus,
      public ::testing::WithParamInterface<std::tuple<bool /* with a device */, Ending>> {
protected:
    EndsBetweenUpdates() : WindowOnBus(/*frozenMonitor=*/!std::get<0>(GetParam())) {}
};

TEST_P(EndsBetweenUpdates, WithTheMonitorStopped) {
    const auto& [withDevice, ending] = GetParam();
    if (withDevice) bus.PlugDevice(UpdatableDevice());
    Open();
    ASSERT_TRUE(Window().IsMonitorRunning());
    if (withDevice) {
        ASSERT_TRUE(WaitForRecognised());
    }
    End(Window(), ending.how);
    ASSERT_TRUE(Finished().has_value());
    EXPECT_EQ(*Finished(), ending.result);
    EXPECT_FALSE(Window().IsMonitorRunning());
    EXPECT_FALSE(Window().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Close, EndsBetweenUpdates,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(ENDINGS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "WithDevice" : "Idle") +
                                    std::get<1>(info.param).what;
                         });

class EndsDuringUpdate : public FrozenWindowOnBus, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndsDuringUpdate, OnceTheUpdateAndItsBoxHaveEnded) {
    const sim::InterfaceId device = bus.PlugDevice(UpdatableDevice());
    Open();
    ShowRecognised();
    bool endedBeforeTheBox = true;
    bool monitorRanAtTheBox = false;
    ModalWatch watch([&](QWidget* box) {
        endedBeforeTheBox = Finished().has_value();
        monitorRanAtTheBox = Window().IsMonitorRunning();
        return ModalWatch::PressOk(box);
    });
    clock.HoldSettle();
    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([this] { return clock.SettleHeld(); }));

    End(Window(), GetParam().how);
    EXPECT_FALSE(Finished().has_value());
    EXPECT_TRUE(Window().IsMonitorRunning());
    clock.ReleaseSettle();
    ASSERT_TRUE(PumpUntil([this] { return Finished().has_value(); }));

    EXPECT_EQ(*Finished(), GetParam().result);
    ASSERT_EQ(watch.Boxes().size(), 1u);
    EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "OK");
    EXPECT_FALSE(endedBeforeTheBox);
    EXPECT_TRUE(monitorRanAtTheBox);
    EXPECT_FALSE(Window().IsMonitorRunning());
    // The whole release went on: no block was left half written.
    const auto flash = bus.ReadFlash(device, tarvex::APP_FLASH_BASE,
                                     std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), tarvex::FIRMWARE_IMAGE));
}

INSTANTIATE_TEST_SUITE_P(Close, EndsDuringUpdate, ::testing::ValuesIn(ENDINGS),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(FrozenWindowOnBus, DestroyingAnOpenWindowStopsItsMonitor) {
    auto window = std::make_unique<uiqt::MainWindow>(port, clock, inhibitor);
    window->show();
    ASSERT_TRUE(window->IsMonitorRunning());
    window.reset(); // returns only because the stop woke the monitor
}

} // namespace
