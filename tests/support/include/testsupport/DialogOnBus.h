// A main dialog running against the simulated HID bus: the fixture of the monitor and update
// tests. The dialog is created (and its monitor started) by each test, after it has put on the
// bus what the test needs; the bus starts empty.
#pragma once

#include "testsupport/Harness.h"

#include "app/UpdateFirmwareDlg.h"
#include "device/Protocol.h"
#include "res/Resource.h"
#include "sim/SimBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// The command of a report written to the device, or 0 for a data packet.
inline BYTE CommandOf(const sim::Transfer& t) {
    return t.bytes[1] == 0xA5 && t.bytes[3] == 0x5A ? t.bytes[2] : 0;
}

inline bool IsWriteOf(const sim::Transfer& t, BYTE nCommand) {
    return t.direction == sim::Direction::Write && CommandOf(t) == nCommand;
}

inline std::vector<sim::Transfer> Only(const std::vector<sim::Transfer>& traffic,
                                       bool (*keep)(const sim::Transfer&)) {
    std::vector<sim::Transfer> kept;
    for (const auto& t : traffic)
        if (keep(t)) kept.push_back(t);
    return kept;
}

inline sim::Faults DeviceFaults(std::uint16_t version = 0x0122, std::uint8_t modeByte = 0x96) {
    sim::Faults faults;
    faults.version = version;
    faults.modeByte = modeByte;
    return faults;
}

class DialogOnBusTest : public ::testing::Test {
protected:
    DialogOnBusTest() { bus.Reset(); }

    // Creates the window; OnInitDialog starts the monitor.
    void Start() { ASSERT_TRUE(dlg.Create()); }

    std::string NameText() { return dlg->m_editDeviceName.GetWindowText().str(); }
    std::string VersionText() { return dlg->m_editDeviceVersion.GetWindowText().str(); }
    bool UpdateEnabled() { return dlg->GetDlgItem(IDC_UPDATE)->IsWindowEnabled() != FALSE; }
    int ProgressPos() { return dlg->m_progress.GetPos(); }

    // Serves the monitor's window operations until the device name shows text.
    bool WaitForName(const std::string& text) {
        return PumpUntil([&] { return NameText() == text; });
    }
    // A recognised device: name, version and the enabled button, the monitor's last step.
    bool WaitForRecognised() {
        return PumpUntil(
            [&] { return NameText() == "Brenlo Tarvex for Quindle" && UpdateEnabled(); });
    }
    // The loss of a recognised device: the button disabled and the bar at 0, its last steps.
    bool WaitForLoss() {
        return PumpUntil([&] { return !UpdateEnabled() && ProgressPos() == 0; });
    }

    // Serves the window for a while: several monitor passes at the tests' time scale.
    void PumpFor(int ms) {
        PumpUntil([] { return false; }, ms);
    }

    // Keeps the monitor off the device, as the Update handler does, until ReleaseMonitor.
    void HoldMonitorOff() {
        dlg->m_bBusy = 1;
        std::lock_guard<std::mutex> settle(dlg->m_deviceLock);
    }
    void ReleaseMonitor() { dlg->m_bBusy = 0; }

    // Clicks "Update" as the button sends it; returns when the update has ended.
    void ClickUpdate() {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(dlg->GetDlgItem(IDC_UPDATE)->m_hWnd));
    }

    // Ends the dialog as the user closes it; true once the monitor has stopped.
    bool Close() { return dlg.End(EndBy::Close) && dlg->m_pMonitorThread == nullptr; }

    sim::SimBus& bus = sim::SimBus::Instance();
    ModelessDialog<CUpdateFirmwareDlg> dlg;
};

} // namespace testsupport
