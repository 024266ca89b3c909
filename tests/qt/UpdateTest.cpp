// SPDX-License-Identifier: MIT
// "Update" through the window over the simulated bus: the worker's progress reaches the bar,
// the outcome comes as a modal message box with its caption and text exactly, the wait cursor
// lasts until the box, Shift held at the click lets an equal or newer version through, a click
// that finds no device shows the device gone, and a second click while an update runs does
// nothing.
#include "qttest/WindowOnBus.h"
#include "testsupport/ReleaseTexts.h"

#include "device/Protocol.h"
#include "update/Payload.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace qttest;

namespace {

// What the confirmation says for an honest device: the sum of the release's block checksums.
std::string SuccessText() {
    return testsupport::ExpectedSuccessText();
}

bool FlashHoldsTheRelease(const sim::SimBus& bus, sim::InterfaceId device) {
    const std::size_t size = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    const auto flash = bus.ReadFlash(device, tarvex::APP_FLASH_BASE, size);
    return std::equal(flash.begin(), flash.end(), tarvex::FIRMWARE_IMAGE);
}

bool WaitCursorOn() {
    return QGuiApplication::overrideCursor() != nullptr &&
           QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

class Update : public FrozenWindowOnBus {
protected:
    // The box as seen, and the cursor and bar at the moment it came up.
    struct AtTheBox {
        bool waitCursor = true;
        int bar = -1;
        int barMaximum = -1;
        bool updating = false;
    };
    ModalWatch::Handler Recording(AtTheBox& at) {
        return [this, &at](QWidget* modal) {
            at.waitCursor = WaitCursorOn();
            at.bar = Bar()->value();
            at.barMaximum = Bar()->maximum();
            at.updating = Window().IsUpdating();
            return ModalWatch::PressOk(modal);
        };
    }
};

TEST_F(Update, AWholeUpdateShowsTheConfirmationAndAFullBar) {
    const sim::InterfaceId device = bus.PlugDevice(UpdatableDevice());
    Open();
    ShowRecognised();
    AtTheBox at;
    ModalWatch watch(Recording(at));
    ClickUpdateAndWait();

    ASSERT_EQ(watch.Boxes().size(), 1u);
    const ShownBox& box = watch.Boxes()[0];
    EXPECT_EQ(box.caption.toStdString(), "OK");
    EXPECT_EQ(box.text.toStdString(), SuccessText());
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(box.parent, &Window());
    EXPECT_EQ(box.modality, Qt::WindowModal);
    // The box came after the last step, and before the update counted as ended.
    EXPECT_EQ(at.bar, 36);
    EXPECT_EQ(at.barMaximum, 36);
    EXPECT_FALSE(at.waitCursor);
    EXPECT_TRUE(at.updating);

    EXPECT_TRUE(FlashHoldsTheRelease(bus, device));
    // The version the device reported at the end.
    EXPECT_EQ(Text("deviceVersion"), "V1.22");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(Finished().has_value());
}

TEST_F(Update, RefusalsAndFailuresShowTheirStepsMessage) {
    struct Case {
        const char* what;
        sim::Faults faults;
        const char* text;
        int bar;
        int barMaximum;
    };
    sim::Faults wrongChecksum = UpdatableDevice();
    wrongChecksum.wrongChecksumBlock = 3;
    sim::Faults silent = UpdatableDevice();
    silent.neverAnswer = true;
    const Case cases[] = {
        {"mode", UpdatableDevice(0x0122, 0x8F),
         "Device version is not Guide version\nCan't be Updated!", 0, 100},
        {"equal", UpdatableDevice(0x0123),
         "Device version is equal to File version\nCan't be Updated!", 0, 36},
        {"higher", UpdatableDevice(0x0124),
         "Device version is higher than File version\nCan't be Updated!", 0, 36},
        {"checksum", wrongChecksum, "Checksum error!", 3, 36},
        // A read that fails before the mode test leaves the bar where the last update left it.
        {"silent", silent, "Device version Read Error!", 3, 36},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus.Reset();
        bus.PlugDevice(c.faults);
        ShowRecognised();
        AtTheBox at;
        ModalWatch watch(Recording(at));
        ClickUpdateAndWait();
        ASSERT_EQ(watch.Boxes().size(), 1u);
        EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "Error");
        EXPECT_EQ(watch.Boxes()[0].text.toStdString(), c.text);
        EXPECT_EQ(at.bar, c.bar);
        EXPECT_EQ(at.barMaximum, c.barMaximum);
        EXPECT_FALSE(at.waitCursor);
    }
}

// The device went before the click and the window has not heard yet: the click's search finds
// nothing, no message comes, and the window shows what it shows after a loss.
TEST_F(Update, DeviceGoneAtTheClickShowsItGone) {
    sim::Faults wrongChecksum = UpdatableDevice();
    wrongChecksum.wrongChecksumBlock = 3;
    const sim::InterfaceId device = bus.PlugDevice(wrongChecksum);
    Open();
    ShowRecognised();
    ModalWatch watch;
    ClickUpdateAndWait(); // leaves the bar at 3
    ASSERT_EQ(Bar()->value(), 3);

    bus.Unplug(device);
    ShowRecognised();
    ClickUpdateAndWait();
    EXPECT_EQ(watch.Boxes().size(), 1u); // only the first update's
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Text("deviceName"), "");
    EXPECT_EQ(Text("deviceVersion"), "");
    EXPECT_FALSE(UpdateButton()->isEnabled());
    EXPECT_EQ(Bar()->value(), 0);
}

// The Shift key counts as it was at the click: what happens to it afterwards, before the
// version gate is reached, changes nothing.
TEST_F(Update, ShiftHeldAtTheGateLetsAnEqualVersionThrough) {
    enum class Key { Untouched, Pressed, Released };
    struct Case {
        const char* what;
        Qt::KeyboardModifiers atClick;
        Key duringSettle;
        const char* caption;
    };
    const Case cases[] = {
        {"not held", Qt::NoModifier, Key::Untouched, "Error"},
        {"held at the click", Qt::ShiftModifier, Key::Untouched, "OK"},
        {"pressed after the click", Qt::NoModifier, Key::Pressed, "Error"},
        {"released right after the click", Qt::ShiftModifier, Key::Released, "OK"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus.Reset();
        bus.PlugDevice(UpdatableDevice(0x0123));
        ShowRecognised(0x0123);
        ModalWatch watch;
        clock.HoldSettle();
        QTest::mouseClick(UpdateButton(), Qt::LeftButton, c.atClick);
        ASSERT_TRUE(PumpUntil([this] { return clock.SettleHeld(); }));
        EXPECT_TRUE(WaitCursorOn());
        if (c.duringSettle == Key::Pressed) QTest::keyPress(&Window(), Qt::Key_Shift);
        if (c.duringSettle == Key::Released)
            QTest::keyRelease(&Window(), Qt::Key_Shift, Qt::ShiftModifier);
        clock.ReleaseSettle();
        ASSERT_TRUE(PumpUntil([this] { return !Window().IsUpdating(); }));
        if (c.duringSettle == Key::Pressed)
            QTest::keyRelease(&Window(), Qt::Key_Shift, Qt::ShiftModifier);
        ASSERT_EQ(watch.Boxes().size(), 1u);
        EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), c.caption);
    }
}

TEST_F(Update, ASecondClickWhileOneRunsDoesNothing) {
    bus.PlugDevice(UpdatableDevice());
    Open();
    ShowRecognised();
    ModalWatch watch;
    clock.HoldSettle();
    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([this] { return clock.SettleHeld(); }));
    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
    clock.ReleaseSettle();
    ASSERT_TRUE(PumpUntil([this] { return !Window().IsUpdating(); }));
    // One update: one version request at its start and one at its end, and one box.
    EXPECT_EQ(WritesOf(bus, tarvex::CMD_READ_VERSION), 2u);
    EXPECT_EQ(WritesOf(bus, tarvex::CMD_ROM_ERASE), tarvex::BLOCK_COUNT);
    ASSERT_EQ(watch.Boxes().size(), 1u);
    EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "OK");
    // Ended: the next click starts a new one (this device still reports its old version).
    bus.ClearTraffic();
    ClickUpdateAndWait();
    EXPECT_EQ(WritesOf(bus, tarvex::CMD_READ_VERSION), 2u);
    EXPECT_EQ(watch.Boxes().size(), 2u);
}

// The update's hold on the monitor lasts until its box is dismissed: the monitor makes its
// passes meanwhile (counted by its clock's waits) and writes nothing; then it goes on.
class UpdateWithMonitor : public WindowOnBus {};

TEST_F(UpdateWithMonitor, TheMonitorStaysOffTheDeviceUntilTheBoxIsDismissed) {
    constexpr std::size_t PASSES = 5;
    bus.PlugDevice(UpdatableDevice());
    Open();
    ASSERT_TRUE(WaitForRecognised());
    bool passesMade = false;
    unsigned keepAlivesWhileUp = 0;
    QTimer poll;
    ModalWatch watch([&](QWidget* box) {
        bus.ClearTraffic();
        const std::size_t waitsAtTheBox = clock.Waits().size();
        const QDeadlineTimer guard(PUMP_GUARD_MS);
        QObject::connect(&poll, &QTimer::timeout, [&, box, waitsAtTheBox, guard] {
            passesMade = clock.Waits().size() >= waitsAtTheBox + PASSES;
            if (!passesMade && !guard.hasExpired()) return;
            keepAlivesWhileUp = WritesOf(bus, tarvex::CMD_KEEP_ALIVE);
            poll.stop();
            ModalWatch::PressOk(box);
        });
        poll.start(0);
        return true;
    });
    ClickUpdateAndWait();
    ASSERT_EQ(watch.Boxes().size(), 1u);
    EXPECT_TRUE(passesMade);
    EXPECT_EQ(keepAlivesWhileUp, 0u);
    EXPECT_TRUE(PumpUntil([this] { return WritesOf(bus, tarvex::CMD_KEEP_ALIVE) > 0; }));
}

} // namespace
