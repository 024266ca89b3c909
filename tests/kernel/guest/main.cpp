// The guest's test program, run by the guest's init as root.
#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    hid_init();
    const int result = RUN_ALL_TESTS();
    hid_exit();
    return result;
}
