// SPDX-License-Identifier: MIT
#include "qttest/WindowOnBus.h"

#include "device/Protocol.h"
#include "monitor/MonitorEvent.h"
#include "update/UpdateSteps.h"

#include <QTest>

namespace qttest {

sim::Faults UpdatableDevice(std::uint16_t version, std::uint8_t modeByte) {
    sim::Faults faults;
    faults.version = version;
    faults.modeByte = modeByte;
    return faults;
}

std::uint8_t CommandOf(const sim::Transfer& transfer) {
    // The command at index 2 counts only between the markers 0xA5 and 0x5A: {0, 0xA5, 0xE2, 0x5A}
    // gives 0xE2. The byte after them is not compared, so a data packet that happens to start this
    // way reads as a command.
    return transfer.bytes[1] == 0xA5 && transfer.bytes[3] == 0x5A ? transfer.bytes[2] : 0;
}

unsigned WritesOf(const sim::SimBus& bus, std::uint8_t command) {
    unsigned count = 0;
    for (const sim::Transfer& t : bus.Traffic())
        if (t.direction == sim::Direction::Write && CommandOf(t) == command) ++count;
    return count;
}

// port binds to one of two members declared before it, so both are already constructed. The cast
// gives the two branches a common type.
WindowOnBus::WindowOnBus(bool frozenMonitor)
    : port(frozenMonitor ? static_cast<hid::Port&>(quietPort) : simPort), clock(frozenMonitor) {
    bus.SetTimeScale(testsupport::DEFAULT_TIME_SCALE);
}

WindowOnBus::~WindowOnBus() {
    // Must come before the window goes: an update held in Sleep could not end otherwise.
    clock.ReleaseSettle();
    // Destroyed here rather than with the members, while m_finished, which the finished handler
    // writes to, still exists.
    m_window.reset();
}

void WindowOnBus::Open(tarvex::Inhibitor& asked) {
    m_window = std::make_unique<uiqt::MainWindow>(port, clock, asked);
    QObject::connect(m_window.get(), &QDialog::finished,
                     [this](int result) { m_finished = result; });
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
}

QLabel* WindowOnBus::LabelWithText(const char* text) {
    for (QLabel* label : m_window->findChildren<QLabel*>())
        if (label->text() == QLatin1String(text)) return label;
    return nullptr;
}

// Waits for the name and the button together, since either alone could be seen while the other is
// still to change.
bool WindowOnBus::WaitForRecognised() {
    return PumpUntil([this] {
        return Text("deviceName") == tarvex::DEVICE_NAME_TEXT && UpdateButton()->isEnabled();
    });
}

// Needs an open window. The event is handed straight to it, so neither the bus nor the monitor
// takes part.
void WindowOnBus::ShowRecognised(std::uint16_t version) {
    // As the monitor would report it now: in the epoch of the latest update.
    m_window->Deliver(tarvex::MonitorEvent{tarvex::MonitorEvent::Kind::Recognised, version,
                                           m_window->View().epoch});
}

void WindowOnBus::ClickUpdateAndWait(Qt::KeyboardModifiers modifiers) {
    // The click is delivered before mouseClick returns. PumpUntil tests its condition first, so if
    // the click starts no update, the wait ends at once and passes.
    QTest::mouseClick(UpdateButton(), Qt::LeftButton, modifiers);
    EXPECT_TRUE(PumpUntil([this] { return !m_window->IsUpdating(); }));
}

} // namespace qttest
