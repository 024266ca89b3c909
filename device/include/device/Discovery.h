// Finding the device among the present HID interfaces.
#pragma once

#include "framework/Types.h"

#include <atomic>
#include <cstddef>

// Opens the interface at dwMemberIndex among the present interfaces of the class *pGuid for
// report transfers. When pDevicePath is given, the interface's path is copied there, cut to
// cbDevicePath bytes with its terminating zero.
// Returns the open handle (the caller owns it); INVALID_HANDLE_VALUE when the interface is
// there but cannot be opened for reading and writing; NULL past the last interface or when
// listing it fails (no set, no detail record size, no memory, no detail).
HANDLE OpenHidInterface(const GUID* pGuid, DWORD dwMemberIndex, char* pDevicePath = nullptr,
                        std::size_t cbDevicePath = 0);

// The walk of CUpdateFirmwareDlg::FindDevice over the HID interfaces, on the handle variable
// it is given: each candidate is stored there as it is examined. Returns 1 with the device's
// open handle left in hDevice, or 0 with hDevice NULL; never leaves INVALID_HANDLE_VALUE.
// An open handle found in hDevice at the start is closed once the first candidate replaced it.
int WalkForDevice(std::atomic<HANDLE>& hDevice);
