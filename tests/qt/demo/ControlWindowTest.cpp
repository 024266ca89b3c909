// SPDX-License-Identifier: MIT
// The control window beside the updater's window on the same simulated bus: its settings reach
// the device, a request the device is set to refuse ends the real update at that step with
// that step's message, and after a whole update the device reports the release's version.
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
using sim::BlockRequest;

namespace {

// The control window and the updater's window over one bus.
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
    // Chooses the request to refuse in the fault list: the request, its block and packet.
    void Choose(BlockRequest request, int block, int packet) {
        Control<QComboBox>("refuse")->setCurrentIndex(static_cast<int>(request));
        Control<QSpinBox>("refuseBlock")->setValue(block);
        Control<QSpinBox>("refusePacket")->setValue(packet);
    }

    std::unique_ptr<simdemo::ControlWindow> control;
};

using ControlWindow = ControlWindowTest<FrozenWindowOnBus>;
using ControlWindowWithMonitor = ControlWindowTest<WindowOnBus>;

// Written reports of the log that carry this command (0: data packets), and whether each was
// taken.
std::vector<sim::Transfer> WritesOfCommand(const sim::SimBus& bus, std::uint8_t command) {
    std::vector<sim::Transfer> writes;
    for (const sim::Transfer& t : bus.Traffic())
        if (t.direction == sim::Direction::Write && CommandOf(t) == command) writes.push_back(t);
    return writes;
}

unsigned FailedWrites(const sim::SimBus& bus) {
    const std::vector<sim::Transfer> log = bus.Traffic();
    return static_cast<unsigned>(std::count_if(log.begin(), log.end(), [](const sim::Transfer& t) {
        return t.direction == sim::Direction::Write && !t.ok;
    }));
}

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
    EXPECT_EQ(defaults.refused.kind, BlockRequest::None);
    EXPECT_EQ(defaults.releaseImage.data(), tarvex::FIRMWARE_IMAGE);
    EXPECT_EQ(defaults.releaseImage.size(), sizeof tarvex::FIRMWARE_IMAGE);
    EXPECT_EQ(defaults.releaseVersion, tarvex::FILE_VERSION);

    Control<QSpinBox>("version")->setValue(0x0124);
    Control<QSpinBox>("modeByte")->setValue(0x8F);
    Control<QCheckBox>("neverAnswer")->setChecked(true);
    Control<QSpinBox>("wrongChecksumBlock")->setValue(34);
    Control<QCheckBox>("slowUsb")->setChecked(true);
    Choose(BlockRequest::DataPacket, 2, 9);

    const sim::Faults set = bus.GetFaults(control->Device());
    EXPECT_EQ(set.version, 0x0124);
    EXPECT_EQ(set.modeByte, 0x8F);
    EXPECT_TRUE(set.neverAnswer);
    EXPECT_EQ(set.wrongChecksumBlock, 34);
    EXPECT_EQ(set.reportDelayUs, 1000u);
    EXPECT_EQ(set.answerDelayUs, 1000u);
    EXPECT_EQ(set.refused.kind, BlockRequest::DataPacket);
    EXPECT_EQ(set.refused.block, 2u);
    EXPECT_EQ(set.refused.packet, 9u);
    EXPECT_EQ(set.failWriteAt, 0u);
    // The packet field goes with the data packet only; the block field with any request.
    EXPECT_TRUE(Control<QSpinBox>("refusePacket")->isEnabled());
    Choose(BlockRequest::Checksum, 2, 9);
    EXPECT_FALSE(Control<QSpinBox>("refusePacket")->isEnabled());
    EXPECT_TRUE(Control<QSpinBox>("refuseBlock")->isEnabled());
    Choose(BlockRequest::None, 2, 9);
    EXPECT_FALSE(Control<QSpinBox>("refuseBlock")->isEnabled());
    EXPECT_EQ(bus.GetFaults(control->Device()).refused.kind, BlockRequest::None);
}

// The demo as a user runs it, the monitor searching and sending its keep-alives: the request
// chosen in the control window is refused by the device whenever an update sends it, so each
// update clicked ends at that step with the real message, and nothing else is refused.
TEST_F(ControlWindowWithMonitor, TheUpdateFailsAtTheRequestTheDeviceRefuses) {
    struct Case {
        BlockRequest request;
        int block;
        int packet;
        std::uint8_t command; // 0 for a data packet
        unsigned takenBefore; // reports of that command the update sends first
        const char* message;
    };
    const Case cases[] = {
        {BlockRequest::Erase, 0, 0, tarvex::CMD_ROM_ERASE, 0, "Device Rom Erase error!"},
        {BlockRequest::Program, 34, 0, tarvex::CMD_ROM_WRITE, 34, "Device Rom Write error!"},
        {BlockRequest::Checksum, 7, 0, tarvex::CMD_READ_CHECKSUM, 7, "Device Checksum Read error!"},
        {BlockRequest::DataPacket, 3, 15, 0, 3 * 16 + 15, "Device Rom Update error!"},
    };
    control->Plug();
    Open();
    ASSERT_TRUE(WaitForRecognised());
    for (const Case& c : cases) {
        Choose(c.request, c.block, c.packet);
        // Every update that reaches the request is refused there, not only the first.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(std::string(c.message) + " attempt " + std::to_string(attempt));
            bus.ClearTraffic();
            ModalWatch watch;
            ClickUpdateAndWait();
            ASSERT_EQ(watch.Boxes().size(), 1u);
            EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "Error");
            EXPECT_EQ(watch.Boxes()[0].text.toStdString(), c.message);

            const std::vector<sim::Transfer> writes = WritesOfCommand(bus, c.command);
            ASSERT_EQ(writes.size(), c.takenBefore + 1);
            EXPECT_TRUE(std::all_of(writes.begin(), writes.end() - 1,
                                    [](const sim::Transfer& t) { return t.ok; }));
            const sim::Transfer& refused = writes.back();
            EXPECT_FALSE(refused.ok);
            if (c.command == tarvex::CMD_ROM_ERASE || c.command == tarvex::CMD_READ_CHECKSUM) {
                const std::uint32_t address =
                    tarvex::BlockAddress(static_cast<std::uint32_t>(c.block));
                EXPECT_EQ(refused.bytes[6], static_cast<std::uint8_t>(address >> 8));
                EXPECT_EQ(refused.bytes[7], static_cast<std::uint8_t>(address >> 16));
            }
            if (c.command == 0) {
                const tarvex::PacketBytes packet = tarvex::PacketOf(
                    tarvex::BuiltInRelease().Block(static_cast<std::uint32_t>(c.block)),
                    static_cast<std::uint32_t>(c.packet));
                EXPECT_TRUE(std::equal(packet.begin(), packet.end(), refused.bytes.begin() + 1));
            }

            // The monitor carries on with the device: its keep-alives are taken, and the
            // refused request stays the only report the device did not take.
            const unsigned keepAlives = WritesOf(bus, tarvex::CMD_KEEP_ALIVE);
            ASSERT_TRUE(
                PumpUntil([&] { return WritesOf(bus, tarvex::CMD_KEEP_ALIVE) >= keepAlives + 2; }));
            EXPECT_EQ(FailedWrites(bus), 1u);
            EXPECT_EQ(Text("deviceName"), tarvex::DEVICE_NAME_TEXT);
            EXPECT_TRUE(UpdateButton()->isEnabled());
        }
    }
    EXPECT_TRUE(bus.IsPlugged(control->Device()));
}

// A click on the updater's window where its "Update" button is drawn reaches the button,
// through the group box drawn over it.
TEST_F(ControlWindow, ClickOnTheUpdaterWindowReachesTheUpdateButton) {
    control->Plug();
    Open();
    ShowRecognised();
    Choose(BlockRequest::Erase, 5, 0);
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
