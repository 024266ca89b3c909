// The HID calls of hid/HidApi.h over the simulated bus, for tests and the demo.
#include "hid/HidApi.h"

#include "sim/SimBus.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The HID interface class.
constexpr GUID kHidClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// A null pointer counts as no match, so callers need no check of their own.
bool IsHidClass(const GUID* guid) {
    return guid && std::memcmp(guid, &kHidClass, sizeof(GUID)) == 0;
}

sim::SimBus& Bus() {
    return sim::SimBus::Instance();
}

} // namespace

// CreateFileA below ignores its flags argument, so this value has no effect on the simulated open.
const DWORD HID_OPEN_FLAGS = FILE_ATTRIBUTE_NORMAL;

void HidD_GetHidGuid(LPGUID HidGuid) {
    if (HidGuid) *HidGuid = kHidClass;
}

// The caller's structure is written only once the bus has found the attributes, so it is unchanged
// on failure.
BOOL HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
    if (!Attributes) return FALSE;
    WORD vendorId = 0;
    WORD productId = 0;
    if (!Bus().Attributes(HidDeviceObject, &vendorId, &productId)) return FALSE;
    Attributes->Size = sizeof(HIDD_ATTRIBUTES);
    Attributes->VendorID = vendorId;
    Attributes->ProductID = productId;
    Attributes->VersionNumber = 0x0200;
    return TRUE;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, LPCSTR /*Enumerator*/, HWND /*hwndParent*/,
                              DWORD Flags) {
    const DWORD wanted = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
    // Both flags must be present, while extra ones are ignored. Failure is INVALID_HANDLE_VALUE,
    // not null, so callers must compare against that.
    if (!IsHidClass(ClassGuid) || (Flags & wanted) != wanted) return INVALID_HANDLE_VALUE;
    return Bus().BuildInfoSet();
}

// Callers raise MemberIndex from 0 until this returns FALSE. They must set cbSize beforehand, or
// even a valid index is turned down.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA /*DeviceInfoData*/,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    if (!IsHidClass(InterfaceClassGuid) || !DeviceInterfaceData ||
        DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return FALSE;
    sim::InterfaceId id = 0;
    if (!Bus().EnumInterface(DeviceInfoSet, MemberIndex, &id)) return FALSE;
    DeviceInterfaceData->InterfaceClassGuid = kHidClass;
    DeviceInterfaceData->Flags = 1; // active
    // Carries the bus's id to SetupDiGetDeviceInterfaceDetailA, which reads it back from here, so
    // the caller must pass the structure on unchanged.
    DeviceInterfaceData->Reserved = static_cast<ULONG_PTR>(id);
    return TRUE;
}

// Meant to be called twice: first without a buffer to learn the size, then with one to get the
// path. The first call returns FALSE even when it has worked, so the size is the sign of success.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA /*DeviceInfoData*/) {
    if (!DeviceInterfaceData) return FALSE;
    std::string path;
    bool reportsSize = true;
    bool fails = false;
    const auto id = static_cast<sim::InterfaceId>(DeviceInterfaceData->Reserved);
    if (!Bus().DetailOf(DeviceInfoSet, id, DeviceInterfaceDetailData != nullptr, &path,
                        &reportsSize, &fails))
        return FALSE;
    // Counts the header before DevicePath and the terminating zero: a 9-character path needs 4 + 9
    // + 1 = 14 bytes.
    const DWORD needed = static_cast<DWORD>(
        offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (!DeviceInterfaceDetailData) {
        // The size query: it "fails" for want of a buffer and reports the size needed.
        if (RequiredSize) *RequiredSize = reportsSize ? needed : 0;
        return FALSE;
    }
    // The structure's cbSize is its fixed declared size, not the buffer's length, which comes in
    // separately. On failure here RequiredSize is left unwritten.
    if (fails || DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) ||
        DeviceInterfaceDetailDataSize < needed)
        return FALSE;
    std::memcpy(DeviceInterfaceDetailData->DevicePath, path.c_str(), path.size() + 1);
    if (RequiredSize) *RequiredSize = needed;
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    return Bus().DestroyInfoSet(DeviceInfoSet);
}

// Accepts only an existing path opened for both reading and writing; the share mode, flags and
// other ignored arguments cannot make the open fail.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
    if (!lpFileName || dwCreationDisposition != OPEN_EXISTING ||
        dwDesiredAccess != (GENERIC_READ | GENERIC_WRITE))
        return INVALID_HANDLE_VALUE;
    return Bus().Open(lpFileName);
}

BOOL CloseHandle(HANDLE hObject) {
    return Bus().Close(hObject);
}

BOOL HidWriteReport(HANDLE hDevice, const BYTE* pReport, DWORD nLength, LPDWORD pBytesWritten) {
    // Cleared first, so a call turned down for a null report leaves a count of 0 and not a stale
    // one.
    if (pBytesWritten) *pBytesWritten = 0;
    if (!pReport) return FALSE;
    return Bus().Write(hDevice, pReport, nLength, pBytesWritten);
}

// Follows the same order as HidWriteReport, and leaves the waiting to the bus, which gets the
// timeout in milliseconds.
BOOL HidReadReport(HANDLE hDevice, BYTE* pReport, DWORD nLength, LPDWORD pBytesRead,
                   DWORD dwTimeoutMs) {
    if (pBytesRead) *pBytesRead = 0;
    if (!pReport) return FALSE;
    return Bus().Read(hDevice, pReport, nLength, pBytesRead, dwTimeoutMs);
}
