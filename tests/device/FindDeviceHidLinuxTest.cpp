// FindDevice on the real hidapi layer of this machine, which has no HID devices.
#include "app/UpdateFirmwareDlg.h"
#include "testsupport/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FindDeviceOnThisMachine, WalkEndsWithNothingFound) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("hidraw", 0) == 0)
            GTEST_SKIP() << "this machine has hidraw nodes";
    CUpdateFirmwareDlg dlg;
    EXPECT_EQ(dlg.FindDevice(), 0);
    EXPECT_EQ(dlg.m_hDevice.load(), nullptr);
}

} // namespace
