// The "Update" button: hold the monitor off, find the device again and run the update.
#include "app/UpdateFirmwareDlg.h"
#include "update/Payload.h"
#include "update/UpdateTimings.h"

#include <mutex>

DWORD g_deviceVersion = 0;
DWORD g_totalChecksum = 0;

void CUpdateFirmwareDlg::OnUpdateClicked() {
    m_bBusy = 1;
    Sleep(UPDATE_SETTLE_WAIT_MS);
    // Wait out a monitor exchange that began before the flag was set; the monitor tests the
    // flag under this lock, so none can begin now until the flag is cleared.
    { std::lock_guard<std::mutex> settle(m_deviceLock); }

    // The walk replaces (and closes) the handle the monitor opened: the update works on a
    // handle of its own walk.
    const int found = FindDevice();
    if (found) UpdateFirmware(g_firmwareImage);

    m_bBusy = 0;
}
