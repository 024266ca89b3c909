// The real hidapi layer on this machine, which has no HID devices: a walk finds nothing and
// opens nothing, and every call fails cleanly on what is not an open device.
#include "device/Discovery.h"
#include "hid/HidApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Looks for a name in /dev that starts with "hidraw"; rfind with position 0 matches at the start
// alone. If /dev cannot be opened, the error_code overload gives an empty range and the answer is
// false.
bool MachineHasHidNodes() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("hidraw", 0) == 0) return true;
    return false;
}

TEST(HidLinux, ListingWithoutDevicesIsEmpty) {
    if (MachineHasHidNodes()) GTEST_SKIP() << "this machine has hidraw nodes";
    GUID hid;
    HidD_GetHidGuid(&hid);
    HDEVINFO set =
        SetupDiGetClassDevsA(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    // The set is valid although it is empty, so index 0 is already past the end.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &hid, 0, &data));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // The first call used up the set, so a second one on the same value must be refused.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));

    // Filled beforehand so that a write to the buffer on the failing path would show.
    char path[256] = "unchanged";
    EXPECT_EQ(OpenHidInterface(&hid, 0, path, sizeof path), nullptr);
    EXPECT_STREQ(path, "unchanged");
}

TEST(HidLinux, OtherClassesAndPathsAreRefused) {
    GUID other{};
    // Both refusals come back as INVALID_HANDLE_VALUE, not null, so a caller that tests for null
    // alone would miss them.
    EXPECT_EQ(SetupDiGetClassDevsA(&other, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("/nonexistent/hidraw0", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          HID_OPEN_FLAGS, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST(HidLinux, TransfersOnAHandleThatIsNotOpenFail) {
    const HANDLE handles[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1230)};
    for (HANDLE h : handles) {
        BYTE report[65] = {};
        // Starts at a value no transfer here can produce, so the zero below proves that a failed
        // call still sets the count.
        DWORD count = 99;
        EXPECT_FALSE(HidWriteReport(h, report, sizeof report, &count));
        EXPECT_EQ(count, 0u);
        count = 99;
        EXPECT_FALSE(HidReadReport(h, report, sizeof report, &count, 10));
        EXPECT_EQ(count, 0u);
        HIDD_ATTRIBUTES attributes{};
        EXPECT_FALSE(HidD_GetAttributes(h, &attributes));
        EXPECT_FALSE(CloseHandle(h));
    }
}

} // namespace
