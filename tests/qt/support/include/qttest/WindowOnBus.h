// SPDX-License-Identifier: MIT
// The fixture of the window tests: the main window over the simulated bus, its widgets found
// by their object names. The bus starts empty; each test puts on it what it needs, then
// opens the window (which starts the monitor).
#pragma once

#include "qttest/ModalWatch.h"
#include "qttest/Pump.h"
#include "qttest/WindowClock.h"
#include "testsupport/QuietPort.h"

#include "sim/RecordingInhibitor.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "uiqt/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qttest {

// A device that takes an update: one version below the release, in the update mode.
sim::Faults UpdatableDevice(std::uint16_t version = 0x0122, std::uint8_t modeByte = 0x96);

// The report's command, or 0 for a data packet.
std::uint8_t CommandOf(const sim::Transfer& transfer);
// Writes of that command in the bus's log.
unsigned WritesOf(const sim::SimBus& bus, std::uint8_t command);

class WindowOnBus : public ::testing::Test {
protected:
    // frozenMonitor: the monitor never searches (WindowClock, and a port without hints).
    explicit WindowOnBus(bool frozenMonitor = false);
    ~WindowOnBus() override;

    // The window, its updates asking `inhibitor` below, or `asked`.
    void Open() { Open(inhibitor); }
    void Open(tarvex::Inhibitor& asked);
    uiqt::MainWindow& Window() { return *m_window; }
    // The result the window ended with, once it has.
    std::optional<int> Finished() const { return m_finished; }

    template <class T> T* Find(const char* name) {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    std::string Text(const char* field) { return Find<QLineEdit>(field)->text().toStdString(); }
    QPushButton* UpdateButton() { return Find<QPushButton>("updateButton"); }
    QProgressBar* Bar() { return Find<QProgressBar>("progressBar"); }
    // The window's label that shows exactly this text; null if none does.
    QLabel* LabelWithText(const char* text);

    // The monitor has recognised a device: its name and the enabled button.
    bool WaitForRecognised();
    // Enables "Update" as a recognised device would, for tests without a monitor.
    void ShowRecognised(std::uint16_t version = 0x0122);
    // Clicks "Update" and serves events until the update has ended.
    void ClickUpdateAndWait(Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    sim::SimBus bus;
    sim::SimPort simPort{bus};
    // A frozen monitor's port gives no change hints either: nothing but its stop wakes it.
    testsupport::QuietPort quietPort{simPort};
    hid::Port& port;
    WindowClock clock;
    // Grants every hold and notes where in the bus's traffic it was taken and released.
    sim::RecordingInhibitor inhibitor{bus};

private:
    std::unique_ptr<uiqt::MainWindow> m_window;
    std::optional<int> m_finished;
};

// The same over a monitor that never searches.
class FrozenWindowOnBus : public WindowOnBus {
protected:
    FrozenWindowOnBus() : WindowOnBus(true) {}
};

} // namespace qttest
