// SPDX-License-Identifier: MIT
// The simulator's control window: a small top-level window of its own beside the updater's,
// in the same application. It plugs and unplugs one simulated device, sets what the device
// reports and how it misbehaves, and shows how much of its flash holds the release and how
// many reports have crossed the bus.
//
// Every setting reaches the device at once, except the refusal of a chosen report of an
// update: the bus counts every report written, the monitor's keep-alives included, so that
// refusal is armed only as the "Update" button is clicked (WatchUpdateButton) and counts from
// the update's first report. It is disarmed at the next refresh, which comes once the update
// has ended and its message box is up. A keep-alive that the monitor writes in the few
// microseconds between the click and the update's busy flag would take the refusal in the
// update's place (the update then runs through); at one keep-alive in 200 ms that is rare.
#pragma once

#include "simdemo/DeviceStatus.h"
#include "simdemo/UpdateSteps.h"

#include "sim/Faults.h"
#include "sim/SimBus.h"

#include "update/Payload.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace simdemo {

// The refresh period of the flash and traffic display.
constexpr int REFRESH_MS = 250;

class ControlWindow : public QWidget {
public:
    // The device goes on `bus`, which outlives the window. release: what an update writes
    // from the device's first block; the window tells how many of its blocks the flash holds.
    ControlWindow(sim::SimBus& bus, const tarvex::Release& release, QWidget* parent = nullptr);
    ~ControlWindow() override;

    // Plugs the device in: the first time a new one, with an empty flash; later the same
    // device again, with its flash.
    void Plug();
    void Unplug();
    bool IsPlugged() const;
    // The device's interface on the bus; 0 before it was first plugged.
    sim::InterfaceId Device() const { return m_device; }

    // The faults that the window's settings make, without the armed refusal.
    sim::Faults Settings() const;
    // The report of the update that the device is to refuse, 0 for none.
    unsigned FailReport() const;
    // As an update starts: the chosen refusal counts from now.
    void ArmForUpdate();
    bool IsArmed() const { return m_armed; }

    // Arms the refusal whenever this button is clicked, by mouse or keyboard, just before the
    // click reaches the program.
    void WatchUpdateButton(QWidget* button);

    // Disarms once no update runs, and brings the flash and traffic display up to date (the
    // timer does so too).
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the updater's update runs: its wait cursor is up.
    static bool UpdateRunning();
    QWidget* BuildDeviceGroup();
    QWidget* BuildFaultGroup();
    QWidget* BuildStatusGroup();
    // A setting changed: the device gets the new faults; the step's fields follow the step.
    void SettingsChanged();
    void ShowPlugState();

    sim::SimBus& m_bus;
    tarvex::Release m_release;
    sim::InterfaceId m_device = 0;
    bool m_armed = false;
    TrafficWatch m_traffic;
    // Goes with the updater's window, which may close first.
    QPointer<QWidget> m_updateButton;

    QPushButton* m_plug = nullptr;
    QLabel* m_plugState = nullptr;
    QSpinBox* m_version = nullptr;
    QSpinBox* m_modeByte = nullptr;
    QCheckBox* m_neverAnswer = nullptr;
    QComboBox* m_failStep = nullptr;
    QSpinBox* m_failBlock = nullptr;
    QSpinBox* m_failPacket = nullptr;
    QLabel* m_failReport = nullptr;
    QSpinBox* m_wrongChecksumBlock = nullptr;
    QCheckBox* m_slowUsb = nullptr;
    QLabel* m_flashState = nullptr;
    QLabel* m_trafficState = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace simdemo
