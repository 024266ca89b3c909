// The HID class, device-setup and file calls that discovery and the command exchange make,
// with their Windows names and shapes. On Windows they are the system's own (SetupAPI, HID,
// kernel32); on Linux platform/hid implements them over hidapi, and sim/ implements them over
// the simulated bus for tests and the demo. Which one a program gets is chosen at link time.
#pragma once

#include "framework/Types.h"

#ifdef _WIN32
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}
#else

using HDEVINFO = void*;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    CHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_A = SP_DEVICE_INTERFACE_DETAIL_DATA_A*;

struct SP_DEVINFO_DATA;
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct HIDD_ATTRIBUTES {
    ULONG Size;
    WORD VendorID;
    WORD ProductID;
    WORD VersionNumber;
};
using PHIDD_ATTRIBUTES = HIDD_ATTRIBUTES*;

#define DIGCF_PRESENT 0x00000002
#define DIGCF_DEVICEINTERFACE 0x00000010

void HidD_GetHidGuid(LPGUID HidGuid);
BOOL HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes);

HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, LPCSTR Enumerator, HWND hwndParent,
                              DWORD Flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL CloseHandle(HANDLE hObject);

#endif // _WIN32

// The attributes with which the device is opened for report transfers: FILE_ATTRIBUTE_NORMAL
// where transfers are bounded by the platform itself, FILE_FLAG_OVERLAPPED on Windows, whose
// bounded read needs an overlapped handle.
extern const DWORD HID_OPEN_FLAGS;

// Every report transfer goes through these two calls, so each platform bounds them its own way.
// Writes one whole report (byte 0 is the report id); FALSE when the device did not take it,
// which is how a removed device shows.
BOOL HidWriteReport(HANDLE hDevice, const BYTE* pReport, DWORD nLength, LPDWORD pBytesWritten);
// Reads the next input report into pReport with the report id in byte 0, waiting at most
// dwTimeoutMs; FALSE when the read fails or no report came in time.
BOOL HidReadReport(HANDLE hDevice, BYTE* pReport, DWORD nLength, LPDWORD pBytesRead,
                   DWORD dwTimeoutMs);
