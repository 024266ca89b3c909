// The HID calls of hid/HidApi.h on Linux, over hidapi's hidraw backend.
//
// A device-information set is one hid_enumerate() snapshot, one entry per hidraw node, in a
// fixed order, so member indexes mean the same interface from one set to the next while the
// same interfaces are present. Handles and sets are small numbers that look up the hidapi
// objects, so a closed or unknown handle fails cleanly instead of touching freed memory.
#include "hid/HidApi.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The HID interface class; the only class this layer lists.
constexpr GUID kHidClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

constexpr DWORD kReportLength = 65;

bool IsHidClass(const GUID* guid) {
    return guid && std::memcmp(guid, &kHidClass, sizeof(GUID)) == 0;
}

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
}

struct Device {
    explicit Device(hid_device* dev) : dev(dev) {}
    ~Device() { hid_close(dev); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    hid_device* dev;
};

// Open devices and listing snapshots by handle. A transfer holds its own reference, so a
// CloseHandle from another thread does not free the device under it.
class Registry {
public:
    static Registry& Instance() {
        static Registry registry;
        return registry;
    }
    HANDLE AddDevice(std::shared_ptr<Device> device) {
        std::lock_guard<std::mutex> lock(m_mutex);
        HANDLE h = NextHandle();
        m_devices.emplace(h, std::move(device));
        return h;
    }
    std::shared_ptr<Device> FindDevice(HANDLE h) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_devices.find(h);
        return it == m_devices.end() ? nullptr : it->second;
    }
    bool RemoveDevice(HANDLE h) {
        std::shared_ptr<Device> device; // closed after the lock is released
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_devices.find(h);
        if (it == m_devices.end()) return false;
        device = std::move(it->second);
        m_devices.erase(it);
        return true;
    }
    HDEVINFO AddSet(std::vector<std::string> paths) {
        std::lock_guard<std::mutex> lock(m_mutex);
        HDEVINFO set = NextHandle();
        m_sets.emplace(set, std::move(paths));
        return set;
    }
    bool PathOf(HDEVINFO set, DWORD index, std::string* path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sets.find(set);
        if (it == m_sets.end() || index >= it->second.size()) return false;
        *path = it->second[index];
        return true;
    }
    bool RemoveSet(HDEVINFO set) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets.erase(set) == 1;
    }

private:
    HANDLE NextHandle() { return reinterpret_cast<HANDLE>(m_next++ << 4); }

    std::mutex m_mutex;
    std::uintptr_t m_next = 1;
    std::map<HANDLE, std::shared_ptr<Device>> m_devices;
    std::map<HDEVINFO, std::vector<std::string>> m_sets;
};

// hidraw2 before hidraw10: shorter names first, then by name.
bool PathOrder(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

const DWORD HID_OPEN_FLAGS = FILE_ATTRIBUTE_NORMAL;

void HidD_GetHidGuid(LPGUID HidGuid) {
    if (HidGuid) *HidGuid = kHidClass;
}

BOOL HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
    auto device = Registry::Instance().FindDevice(HidDeviceObject);
    if (!device || !Attributes) return FALSE;
    const hid_device_info* info = hid_get_device_info(device->dev);
    if (!info) return FALSE;
    Attributes->Size = sizeof(HIDD_ATTRIBUTES);
    Attributes->VendorID = info->vendor_id;
    Attributes->ProductID = info->product_id;
    Attributes->VersionNumber = info->release_number;
    return TRUE;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, LPCSTR /*Enumerator*/, HWND /*hwndParent*/,
                              DWORD Flags) {
    const DWORD wanted = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
    if (!IsHidClass(ClassGuid) || (Flags & wanted) != wanted) return INVALID_HANDLE_VALUE;
    InitOnce();
    // hidapi lists a node once per top-level collection; the interface is the node.
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* info = list; info; info = info->next)
        if (info->path) paths.emplace_back(info->path);
    hid_free_enumeration(list);
    std::sort(paths.begin(), paths.end(), PathOrder);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return Registry::Instance().AddSet(std::move(paths));
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA /*DeviceInfoData*/,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    std::string path;
    if (!IsHidClass(InterfaceClassGuid) || !DeviceInterfaceData ||
        DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        !Registry::Instance().PathOf(DeviceInfoSet, MemberIndex, &path))
        return FALSE;
    DeviceInterfaceData->InterfaceClassGuid = kHidClass;
    DeviceInterfaceData->Flags = 1; // active
    DeviceInterfaceData->Reserved = MemberIndex;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA /*DeviceInfoData*/) {
    std::string path;
    if (!DeviceInterfaceData ||
        !Registry::Instance().PathOf(DeviceInfoSet,
                                     static_cast<DWORD>(DeviceInterfaceData->Reserved), &path))
        return FALSE;
    const auto needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                           path.size() + 1);
    if (RequiredSize) *RequiredSize = needed;
    if (!DeviceInterfaceDetailData || DeviceInterfaceDetailDataSize < needed ||
        DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return FALSE;
    std::memcpy(DeviceInterfaceDetailData->DevicePath, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    return Registry::Instance().RemoveSet(DeviceInfoSet) ? TRUE : FALSE;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
    // hidraw nodes are shared by nature: any number of readers and writers may hold one.
    if (!lpFileName || dwCreationDisposition != OPEN_EXISTING ||
        dwDesiredAccess != (GENERIC_READ | GENERIC_WRITE))
        return INVALID_HANDLE_VALUE;
    InitOnce();
    hid_device* dev = hid_open_path(lpFileName);
    if (!dev) return INVALID_HANDLE_VALUE;
    return Registry::Instance().AddDevice(std::make_shared<Device>(dev));
}

BOOL CloseHandle(HANDLE hObject) {
    return Registry::Instance().RemoveDevice(hObject) ? TRUE : FALSE;
}

BOOL HidWriteReport(HANDLE hDevice, const BYTE* pReport, DWORD nLength, LPDWORD pBytesWritten) {
    if (pBytesWritten) *pBytesWritten = 0;
    auto device = Registry::Instance().FindDevice(hDevice);
    if (!device || !pReport || nLength != kReportLength) return FALSE;
    // Byte 0 is the report id; for the device's unnumbered reports it is 0 and hidapi sends
    // the 64 bytes after it. A device that has gone fails here, which is how removal shows.
    const int n = hid_write(device->dev, pReport, nLength);
    if (n < 0) return FALSE;
    if (pBytesWritten) *pBytesWritten = static_cast<DWORD>(n);
    return TRUE;
}

BOOL HidReadReport(HANDLE hDevice, BYTE* pReport, DWORD nLength, LPDWORD pBytesRead,
                   DWORD dwTimeoutMs) {
    if (pBytesRead) *pBytesRead = 0;
    auto device = Registry::Instance().FindDevice(hDevice);
    if (!device || !pReport || nLength < 2) return FALSE;
    // hidraw delivers an unnumbered input report without its id: read the data after byte 0
    // and put the id 0 there, so the report reads as on the other platforms.
    const int timeout = static_cast<int>(std::min<DWORD>(dwTimeoutMs, 0x7FFFFFFF));
    const int n = hid_read_timeout(device->dev, pReport + 1, nLength - 1, timeout);
    if (n <= 0) // -1: failed or gone; 0: nothing came in time
        return FALSE;
    pReport[0] = 0x00;
    if (pBytesRead) *pBytesRead = static_cast<DWORD>(n) + 1;
    return TRUE;
}
