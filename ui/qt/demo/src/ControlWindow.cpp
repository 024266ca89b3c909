// SPDX-License-Identifier: MIT
#include "simdemo/ControlWindow.h"

#include "HexSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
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

struct StepChoice {
    const char* label;
    UpdateStep step;
};
const StepChoice STEP_CHOICES[] = {
    {"no report", UpdateStep::None},
    {"the version request", UpdateStep::VersionRequest},
    {"the erase of block", UpdateStep::Erase},
    {"a data packet of block", UpdateStep::DataPacket},
    {"the program command of block", UpdateStep::Program},
    {"the checksum request of block", UpdateStep::ChecksumRequest},
    {"the closing version request", UpdateStep::ClosingVersionRequest},
};

} // namespace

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
    SettingsChanged();
    ShowPlugState();
    Refresh();
}

ControlWindow::~ControlWindow() {
    if (m_updateButton) m_updateButton->removeEventFilter(this);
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
    connect(m_plug, &QPushButton::clicked, this, [this] { IsPlugged() ? Unplug() : Plug(); });

    m_version = new HexSpinBox(4);
    m_version->setObjectName(QStringLiteral("version"));
    m_version->setRange(0, 0xFFFF);
    m_version->setValue(DEFAULT_VERSION);
    form->addRow(QStringLiteral("Version:"), m_version);

    m_modeByte = new HexSpinBox(2);
    m_modeByte->setObjectName(QStringLiteral("modeByte"));
    m_modeByte->setRange(0, 0xFF);
    m_modeByte->setValue(DEFAULT_MODE_BYTE);
    form->addRow(QStringLiteral("Mode byte:"), m_modeByte);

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

    m_failStep = new QComboBox;
    m_failStep->setObjectName(QStringLiteral("failStep"));
    for (const StepChoice& choice : STEP_CHOICES)
        m_failStep->addItem(QString::fromLatin1(choice.label));
    form->addRow(QStringLiteral("Refuse:"), m_failStep);

    auto* where = new QHBoxLayout;
    m_failBlock = new QSpinBox;
    m_failBlock->setObjectName(QStringLiteral("failBlock"));
    m_failBlock->setRange(0, static_cast<int>(tarvex::BLOCK_COUNT) - 1);
    m_failBlock->setPrefix(QStringLiteral("block "));
    m_failPacket = new QSpinBox;
    m_failPacket->setObjectName(QStringLiteral("failPacket"));
    m_failPacket->setRange(0, static_cast<int>(tarvex::PACKETS_PER_BLOCK) - 1);
    m_failPacket->setPrefix(QStringLiteral("packet "));
    where->addWidget(m_failBlock);
    where->addWidget(m_failPacket);
    form->addRow(QString(), where);

    m_failReport = new QLabel;
    m_failReport->setObjectName(QStringLiteral("failReport"));
    form->addRow(QString(), m_failReport);

    m_wrongChecksumBlock = new QSpinBox;
    m_wrongChecksumBlock->setObjectName(QStringLiteral("wrongChecksumBlock"));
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
    for (QSpinBox* box : {m_failBlock, m_failPacket, m_wrongChecksumBlock})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SettingsChanged(); });
    connect(m_failStep, qOverload<int>(&QComboBox::currentIndexChanged), this,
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
    connect(reset, &QPushButton::clicked, this, [this] {
        m_traffic.Reset(m_bus);
        Refresh();
    });
    layout->addWidget(m_flashState);
    layout->addWidget(m_trafficState);
    layout->addWidget(reset, 0, Qt::AlignLeft);
    return group;
}

sim::Faults ControlWindow::Settings() const {
    sim::Faults faults;
    faults.version = static_cast<std::uint16_t>(m_version->value());
    faults.modeByte = static_cast<std::uint8_t>(m_modeByte->value());
    faults.releaseImage = m_release.image;
    faults.releaseSize = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    faults.releaseVersion = m_release.version;
    faults.neverAnswer = m_neverAnswer->isChecked();
    faults.wrongChecksumBlock = m_wrongChecksumBlock->value();
    if (m_slowUsb->isChecked()) {
        faults.reportDelayUs = SLOW_REPORT_DELAY_US;
        faults.answerDelayUs = SLOW_ANSWER_DELAY_US;
    }
    return faults;
}

unsigned ControlWindow::FailReport() const {
    const UpdateStep step = STEP_CHOICES[m_failStep->currentIndex()].step;
    return ReportOfStep(step, static_cast<unsigned>(m_failBlock->value()),
                        static_cast<unsigned>(m_failPacket->value()));
}

void ControlWindow::SettingsChanged() {
    const UpdateStep step = STEP_CHOICES[m_failStep->currentIndex()].step;
    m_failBlock->setEnabled(StepHasBlock(step));
    m_failPacket->setEnabled(StepHasPacket(step));
    const unsigned report = FailReport();
    m_failReport->setText(
        report == 0
            ? QStringLiteral("in the next update")
            : QStringLiteral("report %1 of %2 of the next update").arg(report).arg(UPDATE_REPORTS));
    if (m_device != 0) m_bus.SetFaults(m_device, Settings());
}

void ControlWindow::Plug() {
    sim::SimBus& bus = m_bus;
    if (m_device == 0) {
        m_device = bus.PlugDevice(Settings());
    } else if (!bus.IsPlugged(m_device)) {
        bus.SetFaults(m_device, Settings());
        bus.Replug(m_device);
    }
    ShowPlugState();
}

void ControlWindow::Unplug() {
    if (IsPlugged()) m_bus.Unplug(m_device);
    ShowPlugState();
}

bool ControlWindow::IsPlugged() const {
    return m_device != 0 && m_bus.IsPlugged(m_device);
}

void ControlWindow::ShowPlugState() {
    const bool plugged = IsPlugged();
    m_plug->setText(plugged ? QStringLiteral("Unplug") : QStringLiteral("Plug in"));
    m_plugState->setText(plugged ? QStringLiteral("plugged in") : QStringLiteral("unplugged"));
}

bool ControlWindow::UpdateRunning() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

void ControlWindow::ArmForUpdate() {
    // A click while an update runs does nothing in the updater, and must not move its refusal.
    if (m_armed && UpdateRunning()) return;
    const unsigned report = FailReport();
    if (!IsPlugged() || report == 0) return;
    sim::Faults faults = Settings();
    faults.failWriteAt = report;
    m_bus.SetFaults(m_device, faults); // counts start afresh here
    m_armed = true;
}

void ControlWindow::WatchUpdateButton(QWidget* button) {
    if (m_updateButton) m_updateButton->removeEventFilter(this);
    m_updateButton = button;
    if (button) button->installEventFilter(this);
}

bool ControlWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_updateButton || !m_updateButton->isEnabled())
        return QWidget::eventFilter(watched, event);
    // The events on which a push button emits its click, seen before the button sees them.
    bool clicks = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        clicks = mouse->button() == Qt::LeftButton &&
                 m_updateButton->rect().contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        clicks = key->key() == Qt::Key_Space && !key->isAutoRepeat();
    }
    if (clicks) ArmForUpdate();
    return QWidget::eventFilter(watched, event);
}

void ControlWindow::Refresh() {
    sim::SimBus& bus = m_bus;
    if (m_armed && !UpdateRunning()) {
        // The update that the refusal was armed for has ended: back to the plain settings.
        m_armed = false;
        bus.SetFaults(m_device, Settings());
    }
    ShowPlugState();

    if (m_device == 0) {
        m_flashState->setText(QStringLiteral("Flash: no device yet"));
    } else {
        const auto flash = bus.ReadFlash(m_device, sim::BootLoader::kFlashBase,
                                         std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE);
        const unsigned holding =
            BlocksHoldingImage(flash, m_release.image, tarvex::BLOCK_COUNT, tarvex::BLOCK_SIZE);
        m_flashState->setText(QStringLiteral("Flash: %1 of %2 blocks hold the release")
                                  .arg(holding)
                                  .arg(tarvex::BLOCK_COUNT));
    }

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
