// A recognised device on the simulated bus with the main dialog watching it, ready for "Update".
#pragma once

#include "testsupport/DialogOnBus.h"

#include "update/Payload.h"

#include <string>
#include <vector>

namespace testsupport {

// The sum, modulo 2^32, of the first n entries of the release's checksum table.
inline DWORD TableSum(DWORD n = BLOCK_COUNT) {
    DWORD sum = 0;
    for (DWORD i = 0; i < n; ++i)
        sum += g_expectedChecksums[i];
    return sum;
}

inline std::string SuccessText(DWORD sum) {
    char text[128];
    std::snprintf(text, sizeof text, "Update and Verify OK!\nCheckSum:0x%08X\nRelease V1.23",
                  static_cast<unsigned>(sum));
    return text;
}

class UpdateFixture : public DialogOnBusTest {
protected:
    // Plugs the device, starts the dialog and waits until the monitor has recognised it.
    void StartWithDevice(const sim::Faults& faults = DeviceFaults()) {
        device = bus.PlugDevice(faults);
        Start();
        ASSERT_TRUE(WaitForRecognised());
    }

    // Clicks "Update" with the device behaving as `faults` says from the click on; the traffic
    // log then holds the update's transfers (and whatever the monitor writes once it is over).
    void RunUpdate(const sim::Faults& faults = DeviceFaults()) {
        HoldMonitorOff();
        bus.SetFaults(device, faults);
        bus.ClearTraffic();
        ClickUpdate();
    }

    // The update's transfers: the log up to the first keep-alive that followed it.
    std::vector<sim::Transfer> UpdateTraffic() const {
        std::vector<sim::Transfer> update;
        for (const auto& t : bus.Traffic()) {
            if (IsWriteOf(t, CMD_KEEP_ALIVE)) break;
            update.push_back(t);
        }
        return update;
    }

    static unsigned Delivered(const std::vector<sim::Transfer>& traffic) {
        unsigned n = 0;
        for (const auto& t : traffic)
            n += t.direction == sim::Direction::Write && t.ok;
        return n;
    }

    std::vector<BYTE> Flash() const {
        return bus.ReadFlash(device, APP_FLASH_BASE, BLOCK_COUNT * BLOCK_SIZE);
    }

    sim::InterfaceId device = 0;
    MessageBoxRecorder boxes;
};

} // namespace testsupport
