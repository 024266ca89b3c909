#include "device/Discovery.h"

#include "InfoSet.h"

#include "hid/HidApi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Copies at most cb - 1 characters and always terminates.
void CopyPath(char* pDest, std::size_t cb, const char* pSource) {
    if (!pDest || cb == 0) return;
    const std::size_t n = std::min(std::strlen(pSource), cb - 1);
    std::memcpy(pDest, pSource, n);
    pDest[n] = '\0';
}

} // namespace

HANDLE OpenHidInterface(const GUID* pGuid, DWORD dwMemberIndex, char* pDevicePath,
                        std::size_t cbDevicePath) {
    CHidInfoSet set(pGuid);
    if (!set.IsValid()) return nullptr;
    return OpenHidInterfaceInSet(set.Get(), pGuid, dwMemberIndex, pDevicePath, cbDevicePath);
}

HANDLE OpenHidInterfaceInSet(HDEVINFO hSet, const GUID* pGuid, DWORD dwMemberIndex,
                             char* pDevicePath, std::size_t cbDevicePath) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    if (!SetupDiEnumDeviceInterfaces(hSet, nullptr, pGuid, dwMemberIndex, &interfaceData))
        return nullptr;

    // The size query "fails" for want of a buffer; what counts is the size it reports. A size
    // that cannot hold the record and a one-character path means the listing went wrong.
    DWORD dwRequired = 0;
    SetupDiGetDeviceInterfaceDetailA(hSet, &interfaceData, nullptr, 0, &dwRequired, nullptr);
    if (dwRequired < offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + 2) return nullptr;

    // DWORD storage keeps the record aligned as its cbSize field needs.
    std::vector<DWORD> storage;
    try {
        storage.resize(dwRequired / sizeof(DWORD) + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    auto* pDetail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.data());
    pDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(hSet, &interfaceData, pDetail, dwRequired, nullptr,
                                          nullptr))
        return nullptr;
    // The path must end inside the record, whatever the platform wrote.
    reinterpret_cast<char*>(storage.data())[dwRequired - 1] = '\0';

    HANDLE hInterface = CreateFileA(pDetail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    HID_OPEN_FLAGS, nullptr);
    CopyPath(pDevicePath, cbDevicePath, pDetail->DevicePath);
    return hInterface;
}
