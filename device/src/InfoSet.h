// A device-information set of the present HID interfaces, destroyed on every way out.
#pragma once

#include "hid/HidApi.h"

class CHidInfoSet {
public:
    explicit CHidInfoSet(const GUID* pGuid)
        : m_hSet(SetupDiGetClassDevsA(pGuid, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~CHidInfoSet() {
        if (IsValid()) SetupDiDestroyDeviceInfoList(m_hSet);
    }
    CHidInfoSet(const CHidInfoSet&) = delete;
    CHidInfoSet& operator=(const CHidInfoSet&) = delete;

    HDEVINFO Get() const { return m_hSet; }
    bool IsValid() const { return m_hSet != INVALID_HANDLE_VALUE; }

private:
    HDEVINFO m_hSet;
};

// Opens member dwMemberIndex of a set that lists the class *pGuid; see OpenHidInterface.
HANDLE OpenHidInterfaceInSet(HDEVINFO hSet, const GUID* pGuid, DWORD dwMemberIndex,
                             char* pDevicePath, std::size_t cbDevicePath);
