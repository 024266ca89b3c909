// SPDX-License-Identifier: MIT
// The simulator's control window: a small top-level window of its own beside the updater's,
// in the same application. It plugs and unplugs one simulated device, sets what the device
// reports and how it misbehaves, and shows how much of its flash holds the release and how
// many reports have crossed the bus.
//
// Every setting reaches the device at once, the refusal of a request too: the device refuses the
// request it names (the erase, a data packet, the program command or the checksum request of a
// block) whenever an update sends it, so the update ends at that step with its own message,
// and nothing in between (a keep-alive, a search) can take its place.
#pragma once

#include "simdemo/DeviceStatus.h"

#include "sim/Faults.h"
#include "sim/SimBus.h"

#include "update/Payload.h"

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

    // Plugs the device in: the first time a new one, with an empty flash; later the same
    // device again, with its flash.
    void Plug();
    void Unplug();
    bool IsPlugged() const;
    // The device's interface on the bus; 0 before it was first plugged.
    sim::InterfaceId Device() const { return m_device; }

    // The faults that the window's settings make, the refusal among them.
    sim::Faults Settings() const;

    // Brings the flash and traffic display up to date (the timer does so too).
    void Refresh();

private:
    QWidget* BuildDeviceGroup();
    QWidget* BuildFaultGroup();
    QWidget* BuildStatusGroup();
    // A setting changed: the device gets the new faults; the block and packet fields follow
    // the refused request.
    void SettingsChanged();
    void ShowPlugState();

    sim::SimBus& m_bus;
    tarvex::Release m_release;
    sim::InterfaceId m_device = 0;
    TrafficWatch m_traffic;

    QPushButton* m_plug = nullptr;
    QLabel* m_plugState = nullptr;
    QSpinBox* m_version = nullptr;
    QSpinBox* m_modeByte = nullptr;
    QCheckBox* m_neverAnswer = nullptr;
    QComboBox* m_refuse = nullptr;
    QSpinBox* m_refuseBlock = nullptr;
    QSpinBox* m_refusePacket = nullptr;
    QSpinBox* m_wrongChecksumBlock = nullptr;
    QCheckBox* m_slowUsb = nullptr;
    QLabel* m_flashState = nullptr;
    QLabel* m_trafficState = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace simdemo
