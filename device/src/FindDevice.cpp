// Discovery: walk the HID interfaces from member index 0 and keep the first one whose vendor
// and product ids are the device's.
#include "app/UpdateFirmwareDlg.h"
#include "device/Discovery.h"
#include "device/Protocol.h"
#include "hid/HidApi.h"

#include "InfoSet.h"

namespace {

bool IsOpen(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

} // namespace

int WalkForDevice(std::atomic<HANDLE>& hDevice) {
    GUID hidGuid;
    HidD_GetHidGuid(&hidGuid);

    // A walk of the update handler starts with the monitor's open handle to the device. It is
    // replaced by the first candidate and closed then, so hDevice never becomes NULL before
    // the walk ends and never holds it after it was closed.
    const HANDLE hPrevious = hDevice;

    // One listing serves the whole walk: member indexes keep their meaning within it, and a
    // walk over n interfaces costs one enumeration instead of n + 1.
    CHidInfoSet set(&hidGuid);
    for (DWORD dwIndex = 0;; ++dwIndex) {
        const HANDLE hCandidate =
            set.IsValid() ? OpenHidInterfaceInSet(set.Get(), &hidGuid, dwIndex, nullptr, 0)
                          : nullptr;
        hDevice = hCandidate;
        if (dwIndex == 0 && IsOpen(hPrevious)) CloseHandle(hPrevious);
        if (hCandidate == nullptr) return 0;

        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof(HIDD_ATTRIBUTES);
        if (HidD_GetAttributes(hCandidate, &attributes)) {
            if (attributes.VendorID == DEVICE_VENDOR_ID &&
                attributes.ProductID == DEVICE_PRODUCT_ID)
                return 1;
            CloseHandle(hCandidate);
        } else if (hCandidate != INVALID_HANDLE_VALUE) {
            // Opened, but its attributes cannot be read: close it all the same.
            CloseHandle(hCandidate);
        }
    }
}

int CUpdateFirmwareDlg::FindDevice() {
    return WalkForDevice(m_hDevice);
}
