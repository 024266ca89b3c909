// SPDX-License-Identifier: MIT
#include "simdemo/ControlWindow.h"

#include "HexSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace simdemo {
namespace {

// A device the update accepts: one version below the release, in the mode that takes updates.
constexpr int DEFAULT_VERSION = 0x0122;
constexpr int DEFAULT_MODE_BYTE = 0x96;
// Full-speed USB: a report on the wire takes about a millisecond, and so does an answer.
constexpr unsigned SLOW_REPORT_DELAY_US = 1000;
constexpr unsigned SLOW_ANSWER_DELAY_US = 1000;

// The requests the device can be made to refuse, as the fault list offers them.
struct RefusalChoice {
    const char* label;
    sim::BlockRequest request;
};
// The Refuse list is filled from this table in order and its current index looks the request up
// here again, so texts and requests can't drift apart. "no request" stands first because a filled
// combo box starts at index 0.
const RefusalChoice REFUSAL_CHOICES[] = {
    {"no request", sim::BlockRequest::None},
    {"the erase of block", sim::BlockRequest::Erase},
    {"a data packet of block", sim::BlockRequest::DataPacket},
    {"the program command of block", sim::BlockRequest::Program},
    {"the checksum request of block", sim::BlockRequest::Checksum},
};

} // namespace

// The three groups are built before anything else runs, since SettingsChanged() and Refresh() read
// widgets from all of them. No device exists yet: m_device stays 0 until the first Plug().
ControlWindow::ControlWindow(sim::SimBus& bus, const tarvex::Release& release, QWidget* parent)
    : QWidget(parent, Qt::Window), m_bus(bus), m_release(release) {
    setWindowTitle(QStringLiteral("Simulated device"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildDeviceGroup());
    layout->addWidget(BuildFaultGroup());
    layout->addWidget(BuildStatusGroup());
    // As small as its contents: a tool beside the updater, not a second main window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer->start(REFRESH_MS);
    // No change signal has fired yet, so this call gives the block and packet boxes their first
    // enabled state.
    SettingsChanged();
    ShowPlugState();
    Refresh();
}

QWidget* ControlWindow::BuildDeviceGroup() {
    auto* group = new QGroupBox(QStringLiteral("Device"));
    auto* form = new QFormLayout(group);

    auto* plugRow = new QHBoxLayout;
    m_plug = new QPushButton;
    m_plug->setObjectName(QStringLiteral("plug"));
    m_plugState = new QLabel;
    m_plugState->setObjectName(QStringLiteral("plugState"));
    plugRow->addWidget(m_plug);
    plugRow->addWidget(m_plugState, 1);
    form->addRow(plugRow);
    // The choice is made at the click from what the bus says, not from the button's text, which
    // may be one refresh old.
    connect(m_plug, &QPushButton::clicked, this, [this] { IsPlugged() ? Unplug() : Plug(); });

    m_version = new HexSpinBox(4);
    m_version->setObjectName(QStringLiteral("version"));
    // Both ranges match the casts in Settings(): 0xFFFF is the largest value a 16-bit version
    // holds, 0xFF the largest mode byte.
    m_version->setRange(0, 0xFFFF);
    m_version->setValue(DEFAULT_VERSION);
    form->addRow(QStringLiteral("Version:"), m_version);

    m_modeByte = new HexSpinBox(2);
    m_modeByte->setObjectName(QStringLiteral("modeByte"));
    m_modeByte->setRange(0, 0xFF);
    m_modeByte->setValue(DEFAULT_MODE_BYTE);
    form->addRow(QStringLiteral("Mode byte:"), m_modeByte);

    // Connected only after the starting values are set: a setValue() that reached
    // SettingsChanged() here would read the Refuse list, which BuildFaultGroup() has yet to make.
    for (QSpinBox* box : {m_version, m_modeByte})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SettingsChanged(); });
    return group;
}

QWidget* ControlWindow::BuildFaultGroup() {
    auto* group = new QGroupBox(QStringLiteral("Faults"));
    auto* form = new QFormLayout(group);

    m_neverAnswer = new QCheckBox(QStringLiteral("Stop answering"));
    m_neverAnswer->setObjectName(QStringLiteral("neverAnswer"));
    form->addRow(m_neverAnswer);

    m_refuse = new QComboBox;
    m_refuse->setObjectName(QStringLiteral("refuse"));
    for (const RefusalChoice& choice : REFUSAL_CHOICES)
        m_refuse->addItem(QString::fromLatin1(choice.label));
    form->addRow(QStringLiteral("Refuse:"), m_refuse);

    auto* where = new QHBoxLayout;
    m_refuseBlock = new QSpinBox;
    m_refuseBlock->setObjectName(QStringLiteral("refuseBlock"));
    // Blocks and packets count from 0, so the last one is the count less one.
    m_refuseBlock->setRange(0, static_cast<int>(tarvex::BLOCK_COUNT) - 1);
    m_refuseBlock->setPrefix(QStringLiteral("block "));
    m_refusePacket = new QSpinBox;
    m_refusePacket->setObjectName(QStringLiteral("refusePacket"));
    m_refusePacket->setRange(0, static_cast<int>(tarvex::PACKETS_PER_BLOCK) - 1);
    m_refusePacket->setPrefix(QStringLiteral("packet "));
    where->addWidget(m_refuseBlock);
    where->addWidget(m_refusePacket);
    form->addRow(QString(), where);

    m_wrongChecksumBlock = new QSpinBox;
    m_wrongChecksumBlock->setObjectName(QStringLiteral("wrongChecksumBlock"));
    // -1 stands for no block. As the minimum it is shown as the special text "none", without the
    // prefix, and Settings() passes it on unchanged.
    m_wrongChecksumBlock->setRange(-1, static_cast<int>(tarvex::BLOCK_COUNT) - 1);
    m_wrongChecksumBlock->setValue(-1);
    m_wrongChecksumBlock->setSpecialValueText(QStringLiteral("none"));
    m_wrongChecksumBlock->setPrefix(QStringLiteral("block "));
    form->addRow(QStringLiteral("Wrong checksum:"), m_wrongChecksumBlock);

    m_slowUsb = new QCheckBox(QStringLiteral("Full-speed USB timing (1 ms a report)"));
    m_slowUsb->setObjectName(QStringLiteral("slowUsb"));
    form->addRow(m_slowUsb);

    for (QCheckBox* box : {m_neverAnswer, m_slowUsb})
        connect(box, &QCheckBox::toggled, this, [this] { SettingsChanged(); });
    for (QSpinBox* box : {m_refuseBlock, m_refusePacket, m_wrongChecksumBlock})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SettingsChanged(); });
    // Connected after the list is filled: adding the first item moves the index from -1 to 0, and
    // SettingsChanged() would then use the block and packet boxes before they exist.
    connect(m_refuse, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { SettingsChanged(); });
    return group;
}

QWidget* ControlWindow::BuildStatusGroup() {
    auto* group = new QGroupBox(QStringLiteral("State"));
    auto* layout = new QVBoxLayout(group);
    m_flashState = new QLabel;
    m_flashState->setObjectName(QStringLiteral("flashState"));
    m_trafficState = new QLabel;
    m_trafficState->setObjectName(QStringLiteral("trafficState"));
    auto* reset = new QPushButton(QStringLiteral("Reset counts"));
    reset->setObjectName(QStringLiteral("resetCounts"));
    // TrafficWatch::Reset() first counts what the log already holds and then zeroes the tally, so
    // old entries don't come back at the next poll. Refresh() shows the zeros at once instead of
    // at the next tick.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_traffic.Reset(m_bus);
        Refresh();
    });
    layout->addWidget(m_flashState);
    layout->addWidget(m_trafficState);
    layout->addWidget(reset, 0, Qt::AlignLeft);
    return group;
}

// Builds a full set of faults from the widgets each time, so nothing is left over from earlier
// settings. With the slow timing unchecked, both delays keep the defaults of sim::Faults.
sim::Faults ControlWindow::Settings() const {
    sim::Faults faults;
    faults.version = static_cast<std::uint16_t>(m_version->value());
    faults.modeByte = static_cast<std::uint8_t>(m_modeByte->value());
    faults.releaseImage = m_release.image;
    faults.releaseVersion = m_release.version;
    faults.neverAnswer = m_neverAnswer->isChecked();
    faults.wrongChecksumBlock = m_wrongChecksumBlock->value();
    if (m_slowUsb->isChecked()) {
        faults.reportDelayUs = SLOW_REPORT_DELAY_US;
        faults.answerDelayUs = SLOW_ANSWER_DELAY_US;
    }
    faults.refused.kind = REFUSAL_CHOICES[m_refuse->currentIndex()].request;
    // Block and packet are filled in even while their boxes are disabled; kind tells whether a
    // refusal is asked for.
    faults.refused.block = static_cast<unsigned>(m_refuseBlock->value());
    faults.refused.packet = static_cast<unsigned>(m_refusePacket->value());
    return faults;
}

// Runs after a change to any setting. A device that exists gets the new settings at once, even
// while unplugged; before the first plug there is none to tell, and Plug() hands them over itself.
void ControlWindow::SettingsChanged() {
    const sim::BlockRequest request = REFUSAL_CHOICES[m_refuse->currentIndex()].request;
    // An erase needs only a block, a data packet needs a block and a packet, and "no request"
    // needs neither.
    m_refuseBlock->setEnabled(request != sim::BlockRequest::None);
    m_refusePacket->setEnabled(request == sim::BlockRequest::DataPacket);
    if (m_device != 0) m_bus.SetFaults(m_device, Settings());
}

// The first call creates the device and keeps its handle; later calls bring the same device back.
// If it is already plugged in, only the label and button are redrawn.
void ControlWindow::Plug() {
    sim::SimBus& bus = m_bus;
    if (m_device == 0) {
        m_device = bus.PlugDevice(Settings());
    } else if (!bus.IsPlugged(m_device)) {
        // Set before the replug, so the device is never back on the bus with older settings.
        bus.SetFaults(m_device, Settings());
        bus.Replug(m_device);
    }
    ShowPlugState();
}

// The handle is kept, so Plug() can bring the same device back and Refresh() can go on reading its
// flash.
void ControlWindow::Unplug() {
    if (IsPlugged()) m_bus.Unplug(m_device);
    ShowPlugState();
}

// 0 means no device was ever plugged in; the test comes first so that the bus is not asked about
// that handle.
bool ControlWindow::IsPlugged() const {
    return m_device != 0 && m_bus.IsPlugged(m_device);
}

// The button names what a click will do, the label what is the case now, so their texts are
// opposites.
void ControlWindow::ShowPlugState() {
    const bool plugged = IsPlugged();
    m_plug->setText(plugged ? QStringLiteral("Unplug") : QStringLiteral("Plug in"));
    m_plugState->setText(plugged ? QStringLiteral("plugged in") : QStringLiteral("unplugged"));
}

// Runs on every timer tick and after a reset of the counts. The plug state is asked of the bus
// again, so a change made elsewhere shows by the next tick.
void ControlWindow::Refresh() {
    sim::SimBus& bus = m_bus;
    ShowPlugState();

    if (m_device == 0) {
        m_flashState->setText(QStringLiteral("Flash: no device yet"));
    } else {
        // Reads as many bytes as the release image has, so the two can be compared block by block.
        // A block counts only if every byte matches: one wrong byte in one block lowers the figure
        // by one.
        const auto flash =
            bus.ReadFlash(m_device, sim::BootLoader::kFlashBase, m_release.image.size());
        const unsigned holding = BlocksHoldingImage(flash, m_release.image, tarvex::BLOCK_SIZE);
        m_flashState->setText(QStringLiteral("Flash: %1 of %2 blocks hold the release")
                                  .arg(holding)
                                  .arg(tarvex::BLOCK_COUNT));
    }

    // Polled before the tally is read, so the figures take in the log up to this moment. Polling
    // also clears the bus's log once it has grown long.
    m_traffic.Poll(bus);
    const TrafficTally& tally = m_traffic.Tally();
    m_trafficState->setText(QStringLiteral("Reports written: %1   answers read: %2\n"
                                           "Keep-alives: %3   failed transfers: %4")
                                .arg(tally.written)
                                .arg(tally.read)
                                .arg(tally.keepAlives)
                                .arg(tally.failed));
}

} // namespace simdemo
