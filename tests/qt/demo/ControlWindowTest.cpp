// SPDX-License-Identifier: MIT
// The control window beside the updater's window on the same simulated bus: its settings reach
// the device, a report refused at a chosen step of an update ends that update at that step,
// and after a whole update the device reports the release's version.
#include "simdemo/ControlWindow.h"

#include "qttest/WindowOnBus.h"

#include "device/Protocol.h"
#include "update/Payload.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace qttest;
using simdemo::UpdateStep;

namespace {

// The updater's writes since the log was last cleared, keep-alives left out.
std::vector<sim::Transfer> UpdateWrites(const sim::SimBus& bus) {
    std::vector<sim::Transfer> writes;
    for (const sim::Transfer& t : bus.Traffic())
        if (t.direction == sim::Direction::Write && CommandOf(t) != tarvex::CMD_KEEP_ALIVE)
            writes.push_back(t);
    return writes;
}

// The control window and the updater's window over one bus. The updater's monitor is frozen
// unless a test says otherwise: its keep-alives would count among the device's reports if one
// were written between the click and the moment the update holds the monitor off.
template <class Window> class ControlWindowTest : public Window {
protected:
    void SetUp() override {
        control = std::make_unique<simdemo::ControlWindow>(this->bus, tarvex::BuiltInRelease());
    }
    template <class T> T* Control(const char* name) {
        T* widget = control->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The updater's window with "Update" enabled and watched by the control window.
    void OpenUpdater() {
        this->Open();
        this->ShowRecognised();
        control->WatchUpdateButton(this->UpdateButton());
    }
    // Chooses the report to refuse: the step, its block and packet.
    void Choose(UpdateStep step, int block, int packet) {
        Control<QComboBox>("failStep")->setCurrentIndex(static_cast<int>(step));
        Control<QSpinBox>("failBlock")->setValue(block);
        Control<QSpinBox>("failPacket")->setValue(packet);
    }

    std::unique_ptr<simdemo::ControlWindow> control;
};

using ControlWindow = ControlWindowTest<FrozenWindowOnBus>;
using ControlWindowWithMonitor = ControlWindowTest<WindowOnBus>;

TEST_F(ControlWindow, PlugButtonPlugsAndUnplugsOneDevice) {
    auto* plug = Control<QPushButton>("plug");
    EXPECT_EQ(control->Device(), 0);
    plug->click();
    const sim::InterfaceId device = control->Device();
    ASSERT_NE(device, 0);
    EXPECT_TRUE(bus.IsPlugged(device));
    EXPECT_EQ(plug->text().toStdString(), "Unplug");
    plug->click();
    EXPECT_FALSE(bus.IsPlugged(device));
    EXPECT_EQ(plug->text().toStdString(), "Plug in");
    plug->click();
    // The same device again, not a second one.
    EXPECT_EQ(control->Device(), device);
    EXPECT_TRUE(bus.IsPlugged(device));
}

TEST_F(ControlWindow, SettingsReachThePluggedDevice) {
    control->Plug();
    const sim::Faults defaults = bus.GetFaults(control->Device());
    EXPECT_EQ(defaults.version, 0x0122);
    EXPECT_EQ(defaults.modeByte, 0x96);
    EXPECT_FALSE(defaults.neverAnswer);
    EXPECT_EQ(defaults.wrongChecksumBlock, -1);
    EXPECT_EQ(defaults.reportDelayUs, 0u);
    EXPECT_EQ(defaults.releaseImage, tarvex::FIRMWARE_IMAGE);
    EXPECT_EQ(defaults.releaseSize, std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE);
    EXPECT_EQ(defaults.releaseVersion, tarvex::FILE_VERSION);

    Control<QSpinBox>("version")->setValue(0x0124);
    Control<QSpinBox>("modeByte")->setValue(0x8F);
    Control<QCheckBox>("neverAnswer")->setChecked(true);
    Control<QSpinBox>("wrongChecksumBlock")->setValue(34);
    Control<QCheckBox>("slowUsb")->setChecked(true);
    // A refusal waits for an update; choosing it changes nothing on the device yet.
    Choose(UpdateStep::Erase, 2, 0);

    const sim::Faults set = bus.GetFaults(control->Device());
    EXPECT_EQ(set.version, 0x0124);
    EXPECT_EQ(set.modeByte, 0x8F);
    EXPECT_TRUE(set.neverAnswer);
    EXPECT_EQ(set.wrongChecksumBlock, 34);
    EXPECT_EQ(set.reportDelayUs, 1000u);
    EXPECT_EQ(set.answerDelayUs, 1000u);
    EXPECT_EQ(set.failWriteAt, 0u);
    EXPECT_EQ(Control<QLabel>("failReport")->text().toStdString(),
              "report 40 of 667 of the next update");
}

// One update per chosen step, started with a click on the real button: the device refuses
// exactly the chosen report, and the update ends with that step's message.
TEST_F(ControlWindow, ClickedUpdateFailsAtTheChosenReport) {
    struct Case {
        UpdateStep step;
        int block;
        int packet;
        unsigned report;
        std::uint8_t command; // 0 for a data packet
        const char* message;
    };
    const Case cases[] = {
        {UpdateStep::VersionRequest, 0, 0, 1, tarvex::CMD_READ_VERSION,
         "Device version Read Error!"},
        {UpdateStep::Erase, 0, 0, 2, tarvex::CMD_ROM_ERASE, "Device Rom Erase error!"},
        {UpdateStep::Program, 34, 0, 665, tarvex::CMD_ROM_WRITE, "Device Rom Write error!"},
        {UpdateStep::ChecksumRequest, 7, 0, 153, tarvex::CMD_READ_CHECKSUM,
         "Device Checksum Read error!"},
        {UpdateStep::ClosingVersionRequest, 0, 0, 667, tarvex::CMD_READ_VERSION,
         "Firmware version error!"},
        // Last: the device then takes the next report as the rest of the block's data.
        {UpdateStep::DataPacket, 3, 15, 75, 0, "Device Rom Update error!"},
    };
    control->Plug();
    OpenUpdater();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        Choose(c.step, c.block, c.packet);
        ModalWatch watch;
        bus.ClearTraffic();
        // Shift held: once an update has gone as far as the closing version request, the
        // device holds the release and reports its version, which only Shift lets through.
        // A refresh while the update runs keeps the refusal armed.
        clock.HoldSettle();
        QTest::mouseClick(UpdateButton(), Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_TRUE(PumpUntil([this] { return clock.SettleHeld(); }));
        control->Refresh();
        EXPECT_TRUE(control->IsArmed());
        clock.ReleaseSettle();
        ASSERT_TRUE(PumpUntil([this] { return !Window().IsUpdating(); }));

        ASSERT_EQ(watch.Boxes().size(), 1u);
        EXPECT_EQ(watch.Boxes()[0].text.toStdString(), c.message);
        const std::vector<sim::Transfer> writes = UpdateWrites(bus);
        ASSERT_EQ(writes.size(), c.report);
        for (unsigned i = 0; i + 1 < c.report; ++i)
            EXPECT_TRUE(writes[i].ok) << "write " << i + 1;
        EXPECT_FALSE(writes.back().ok);
        if (c.command != 0) {
            EXPECT_EQ(writes.back().bytes[2], c.command);
        }
        if (c.step == UpdateStep::Erase || c.step == UpdateStep::ChecksumRequest) {
            const std::uint32_t address = tarvex::BlockAddress(static_cast<std::uint32_t>(c.block));
            EXPECT_EQ(writes.back().bytes[6], static_cast<std::uint8_t>(address >> 8));
        }
        if (c.step == UpdateStep::DataPacket) {
            const std::uint8_t* packet = tarvex::FIRMWARE_IMAGE + tarvex::BLOCK_SIZE * c.block +
                                         tarvex::PACKET_SIZE * c.packet;
            EXPECT_TRUE(
                std::equal(packet, packet + tarvex::PACKET_SIZE, writes.back().bytes.begin() + 1));
        }

        // Disarmed at the first refresh after the update: the reports that follow go through.
        control->Refresh();
        EXPECT_FALSE(control->IsArmed());
        EXPECT_EQ(bus.GetFaults(control->Device()).failWriteAt, 0u);
    }
    EXPECT_TRUE(bus.IsPlugged(control->Device()));
}

// A click on the updater's window where its "Update" button is drawn reaches the button,
// through the group box drawn over it, and arms the control window's refusal on its way.
TEST_F(ControlWindow, ClickOnTheUpdaterWindowReachesTheUpdateButton) {
    control->Plug();
    OpenUpdater();
    Choose(UpdateStep::Erase, 5, 0);
    const QPoint centre = UpdateButton()->geometry().center();
    EXPECT_EQ(Window().childAt(centre), UpdateButton());
    ModalWatch watch;
    QTest::mouseClick(Window().windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(PumpUntil([&] { return !watch.Boxes().empty() && !Window().IsUpdating(); }));
    EXPECT_EQ(watch.Boxes()[0].text.toStdString(), "Device Rom Erase error!");
}

// The demo as it runs: the monitor finds the device, a whole update puts the release on it,
// and the device then reports the release's version, as a device does after an update.
TEST_F(ControlWindowWithMonitor, AWholeUpdateLeavesTheDeviceReportingTheRelease) {
    control->Plug();
    Open();
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(Text("deviceVersion"), "V1.22");
    control->WatchUpdateButton(UpdateButton());
    Control<QPushButton>("resetCounts")->click();
    EXPECT_EQ(Control<QLabel>("flashState")->text().toStdString(),
              "Flash: 0 of 35 blocks hold the release");

    ModalWatch watch;
    ClickUpdateAndWait();
    ASSERT_EQ(watch.Boxes().size(), 1u);
    EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "OK");
    EXPECT_EQ(Text("deviceVersion"), "V1.23");
    control->Refresh();

    EXPECT_EQ(Control<QLabel>("flashState")->text().toStdString(),
              "Flash: 35 of 35 blocks hold the release");
    const std::string traffic = Control<QLabel>("trafficState")->text().toStdString();
    EXPECT_EQ(traffic.substr(0, traffic.find('\n')), "Reports written: 667   answers read: 107");
    EXPECT_NE(traffic.find("failed transfers: 0"), std::string::npos) << traffic;

    // Found again after a replug, it is the release's version the monitor reads.
    control->Unplug();
    ASSERT_TRUE(PumpUntil([this] { return Text("deviceName").empty(); }));
    control->Plug();
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(Text("deviceVersion"), "V1.23");
}

TEST_F(ControlWindow, VersionAndModeByteAreTypedInHexadecimal) {
    struct Case {
        const char* name;
        const char* typed;
        int value;
        const char* shown;
    };
    const Case cases[] = {
        {"version", "0x0123", 0x0123, "0x0123"},
        {"version", "1a05", 0x1A05, "0x1A05"},
        {"modeByte", "0x8f", 0x8F, "0x8F"},
        {"modeByte", "6", 0x06, "0x06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* box = Control<QSpinBox>(c.name);
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        box->interpretText();
        EXPECT_EQ(box->value(), c.value);
        EXPECT_EQ(box->text().toStdString(), c.shown);
    }
}

} // namespace
