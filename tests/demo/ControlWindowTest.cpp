// The control window beside the real dialog on the simulated bus: its settings reach the
// device, and a report refused at a chosen step of an update ends that update at that step.
#include "simdemo/ControlWindow.h"

#include "app/UpdateFirmwareDlg.h"
#include "framework/TestHooks.h"
#include "res/Resource.h"
#include "testsupport/Harness.h"
#include "update/Payload.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace testsupport;
using simdemo::UpdateStep;

namespace {

bool IsKeepAlive(const sim::Transfer& t) {
    return t.direction == sim::Direction::Write && t.bytes[1] == 0xA5 &&
           t.bytes[2] == CMD_KEEP_ALIVE;
}

// The updater's writes since the log was last cleared, keep-alives left out.
std::vector<sim::Transfer> UpdateWrites() {
    std::vector<sim::Transfer> writes;
    for (const sim::Transfer& t : sim::SimBus::Instance().Traffic())
        if (t.direction == sim::Direction::Write && !IsKeepAlive(t)) writes.push_back(t);
    return writes;
}

class ControlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimBus::Instance().Reset();
        control =
            std::make_unique<simdemo::ControlWindow>(g_firmwareImage, BLOCK_COUNT, BLOCK_SIZE);
    }

    template <class T> T* Find(const char* name) {
        T* widget = control->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The updater's window, with the device recognised and the control watching its button.
    void OpenUpdater() {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(PumpUntil([this] { return UpdateButton()->isEnabled(); }));
        control->WatchUpdateButton(UpdateButton());
    }
    QPushButton* UpdateButton() { return qobject_cast<QPushButton*>(ControlOf(*dlg, IDC_UPDATE)); }
    // Chooses the report to refuse: the step, its block and packet.
    void Choose(UpdateStep step, int block, int packet) {
        Find<QComboBox>("failStep")->setCurrentIndex(static_cast<int>(step));
        Find<QSpinBox>("failBlock")->setValue(block);
        Find<QSpinBox>("failPacket")->setValue(packet);
    }

    std::unique_ptr<simdemo::ControlWindow> control;
    ModelessDialog<CUpdateFirmwareDlg> dlg;
};

TEST_F(ControlWindowTest, PlugButtonPlugsAndUnplugsOneDevice) {
    auto* plug = Find<QPushButton>("plug");
    EXPECT_EQ(control->Device(), 0);
    plug->click();
    const sim::InterfaceId device = control->Device();
    ASSERT_NE(device, 0);
    EXPECT_TRUE(sim::SimBus::Instance().IsPlugged(device));
    EXPECT_EQ(plug->text().toStdString(), "Unplug");
    plug->click();
    EXPECT_FALSE(sim::SimBus::Instance().IsPlugged(device));
    EXPECT_EQ(plug->text().toStdString(), "Plug in");
    plug->click();
    // The same device again, not a second one.
    EXPECT_EQ(control->Device(), device);
    EXPECT_TRUE(sim::SimBus::Instance().IsPlugged(device));
}

TEST_F(ControlWindowTest, SettingsReachThePluggedDevice) {
    control->Plug();
    const sim::Faults defaults = sim::SimBus::Instance().GetFaults(control->Device());
    EXPECT_EQ(defaults.version, 0x0122);
    EXPECT_EQ(defaults.modeByte, 0x96);
    EXPECT_FALSE(defaults.neverAnswer);
    EXPECT_EQ(defaults.wrongChecksumBlock, -1);
    EXPECT_EQ(defaults.reportDelayUs, 0u);

    Find<QSpinBox>("version")->setValue(0x0124);
    Find<QSpinBox>("modeByte")->setValue(0x8F);
    Find<QCheckBox>("neverAnswer")->setChecked(true);
    Find<QSpinBox>("wrongChecksumBlock")->setValue(34);
    Find<QCheckBox>("slowUsb")->setChecked(true);
    // A refusal waits for an update; choosing it changes nothing on the device yet.
    Choose(UpdateStep::Erase, 2, 0);

    const sim::Faults set = sim::SimBus::Instance().GetFaults(control->Device());
    EXPECT_EQ(set.version, 0x0124);
    EXPECT_EQ(set.modeByte, 0x8F);
    EXPECT_TRUE(set.neverAnswer);
    EXPECT_EQ(set.wrongChecksumBlock, 34);
    EXPECT_EQ(set.reportDelayUs, 1000u);
    EXPECT_EQ(set.answerDelayUs, 1000u);
    EXPECT_EQ(set.failWriteAt, 0u);
    EXPECT_EQ(Find<QLabel>("failReport")->text().toStdString(),
              "report 40 of 667 of the next update");
}

// One update per chosen step, started with a click on the real button: the device refuses
// exactly the chosen report, and the update ends with that step's message.
TEST_F(ControlWindowTest, ClickedUpdateFailsAtTheChosenReport) {
    struct Case {
        UpdateStep step;
        int block;
        int packet;
        unsigned report;
        BYTE command; // 0 for a data packet
        const char* message;
    };
    const Case cases[] = {
        {UpdateStep::VersionRequest, 0, 0, 1, CMD_READ_VERSION, "Device version Read Error!"},
        {UpdateStep::Erase, 0, 0, 2, CMD_ROM_ERASE, "Device Rom Erase error!"},
        {UpdateStep::Program, 34, 0, 665, CMD_ROM_WRITE, "Device Rom Write error!"},
        {UpdateStep::ChecksumRequest, 7, 0, 153, CMD_READ_CHECKSUM, "Device Checksum Read error!"},
        {UpdateStep::ClosingVersionRequest, 0, 0, 667, CMD_READ_VERSION, "Firmware version error!"},
        // Last: the device then takes the next report as the rest of the block's data.
        {UpdateStep::DataPacket, 3, 15, 75, 0, "Device Rom Update error!"},
    };
    control->Plug();
    // No monitor: its keep-alives would count among the device's reports if one were written
    // between the click and the moment the update holds the monitor off. The button is
    // enabled by hand in its place.
    AfxTestFailThreadStarts(1);
    ASSERT_TRUE(dlg.Create());
    dlg->GetDlgItem(IDC_UPDATE)->EnableWindow(TRUE);
    control->WatchUpdateButton(UpdateButton());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        Choose(c.step, c.block, c.packet);
        MessageBoxRecorder boxes;
        sim::SimBus::Instance().ClearTraffic();
        QTest::mouseClick(UpdateButton(), Qt::LeftButton);

        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        const std::vector<sim::Transfer> writes = UpdateWrites();
        ASSERT_EQ(writes.size(), c.report);
        for (unsigned i = 0; i + 1 < c.report; ++i)
            EXPECT_TRUE(writes[i].ok) << "write " << i + 1;
        EXPECT_FALSE(writes.back().ok);
        if (c.command != 0) {
            EXPECT_EQ(writes.back().bytes[2], c.command);
        }
        if (c.step == UpdateStep::Erase || c.step == UpdateStep::ChecksumRequest) {
            const DWORD address = BlockAddress(static_cast<DWORD>(c.block));
            EXPECT_EQ(writes.back().bytes[6], static_cast<BYTE>(address >> 8));
        }
        if (c.step == UpdateStep::DataPacket) {
            const BYTE* packet = g_firmwareImage + BLOCK_SIZE * c.block + PACKET_SIZE * c.packet;
            EXPECT_TRUE(std::equal(packet, packet + PACKET_SIZE, writes.back().bytes.begin() + 1));
        }

        // Disarmed at the next refresh: the reports that follow go through again.
        EXPECT_TRUE(control->IsArmed());
        control->Refresh();
        EXPECT_FALSE(control->IsArmed());
        EXPECT_EQ(sim::SimBus::Instance().GetFaults(control->Device()).failWriteAt, 0u);
    }
    EXPECT_TRUE(sim::SimBus::Instance().IsPlugged(control->Device()));
}

// A click on the updater's window where its "Update" button is drawn reaches the button,
// through the group box drawn over it, and arms the control window's refusal on its way.
TEST_F(ControlWindowTest, ClickOnTheUpdaterWindowReachesTheUpdateButton) {
    control->Plug();
    AfxTestFailThreadStarts(1); // no monitor; the button is enabled by hand
    ASSERT_TRUE(dlg.Create());
    dlg->GetDlgItem(IDC_UPDATE)->EnableWindow(TRUE);
    control->WatchUpdateButton(UpdateButton());
    Choose(UpdateStep::Erase, 5, 0);

    QWidget* window = WidgetOf(*dlg);
    ASSERT_NE(window->windowHandle(), nullptr);
    const QPoint centre = UpdateButton()->geometry().center();
    EXPECT_EQ(window->childAt(centre), UpdateButton());
    MessageBoxRecorder boxes;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Boxes().empty(); }));
    EXPECT_EQ(boxes.Boxes()[0].text, "Device Rom Erase error!");
}

TEST_F(ControlWindowTest, StateShowsTheFlashAndTheUpdatesReports) {
    control->Plug();
    OpenUpdater();
    Find<QPushButton>("resetCounts")->click();
    EXPECT_EQ(Find<QLabel>("flashState")->text().toStdString(),
              "Flash: 0 of 35 blocks hold the release");

    MessageBoxRecorder boxes;
    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "OK");
    control->Refresh();

    EXPECT_EQ(Find<QLabel>("flashState")->text().toStdString(),
              "Flash: 35 of 35 blocks hold the release");
    const std::string traffic = Find<QLabel>("trafficState")->text().toStdString();
    EXPECT_EQ(traffic.substr(0, traffic.find('\n')), "Reports written: 667   answers read: 107");
    EXPECT_NE(traffic.find("failed transfers: 0"), std::string::npos) << traffic;
}

TEST_F(ControlWindowTest, VersionAndModeByteAreTypedInHexadecimal) {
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
        auto* box = Find<QSpinBox>(c.name);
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
