// The "Update" button: hold the monitor off, find the device again and run the update.
#include "app/UpdateFirmwareDlg.h"
#include "hid/HidApi.h"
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

    // The walk stores its candidates over the handle the monitor opened; once it has ended,
    // that handle is no longer anybody's and is closed.
    HANDLE hHeld = m_hDevice;
    const int found = FindDevice();
    if (hHeld != nullptr && hHeld != INVALID_HANDLE_VALUE && hHeld != m_hDevice)
        CloseHandle(hHeld);

    if (found) UpdateFirmware(g_firmwareImage);

    m_bBusy = 0;
}
