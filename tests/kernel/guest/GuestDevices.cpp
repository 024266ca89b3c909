#include "GuestDevices.h"

#include "hid/HidApi.h"

#include <gtest/gtest.h>

#include <vector>

namespace guest {

PluggedDevice::PluggedDevice(const sim::Faults& faults, sim::uhid::UhidDevice::Identity identity)
    : loader(faults, std::move(identity)) {
    std::string error;
    if (!loader.Plug(&error)) {
        ADD_FAILURE() << "virtual device not created: " << error;
        return;
    }
    node = loader.WaitForNode(5000);
    if (node.empty()) ADD_FAILURE() << "no hidraw node appeared";
}

std::vector<std::string> WalkPaths() {
    std::vector<std::string> paths;
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set =
        SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
        std::vector<char> buffer(size);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr))
            paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

} // namespace guest
