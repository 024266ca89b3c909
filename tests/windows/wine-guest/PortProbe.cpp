// SPDX-License-Identifier: MIT
// The Windows HID port against a device that is pulled out while it is open, for the kernel
// guest's Wine test. Waits for the device to be listed, opens it and exchanges version requests
// with it until a call fails (the test pulls the device out once the device has seen the first
// request), then makes one call of the other kind. Prints each failed call's result as the port
// names it, with the system's last error as the port's call left it:
//   write: gone (error 1167)
//   read: gone (error 1167)
// usage: tarvex-wine-port-probe WAIT_SECONDS
// Exit codes: 0 the calls ran, 1 the device was not found or did not answer, 2 bad usage.
#include "device/Protocol.h"
#include "hid/HidPort.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void PrintResult(const char* call, hid::Result result) {
    const DWORD error = ::GetLastError();
    std::printf("%s: %s (error %lu)\n", call, hid::Describe(result),
                static_cast<unsigned long>(error));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: %s WAIT_SECONDS\n", argv[0]);
        return 2;
    }
    const auto port = hid::MakeSystemPort();
    std::vector<hid::InterfaceInfo> found;
    for (int poll = 0; poll <= std::atoi(argv[1]) * 4 && found.empty(); ++poll) {
        found = port->List(tarvex::DEVICE_VENDOR_ID, tarvex::DEVICE_PRODUCT_ID);
        if (found.empty()) ::Sleep(250);
    }
    if (found.empty()) {
        std::printf("no device\n");
        return 1;
    }
    hid::Opened opened = port->Open(found.front().path);
    if (opened.result != hid::Result::Ok) {
        PrintResult("open", opened.result);
        return 1;
    }
    hid::Report request{};
    tarvex::BuildCommandReport(request, tarvex::CMD_READ_VERSION);
    hid::Report answer{};
    for (;;) {
        const hid::Result written = opened.handle->Write(request);
        if (written != hid::Result::Ok) {
            PrintResult("write", written);
            PrintResult("read", opened.handle->Read(answer, tarvex::REPORT_READ_TIMEOUT));
            return 0;
        }
        const hid::Result read = opened.handle->Read(answer, tarvex::REPORT_READ_TIMEOUT);
        if (read != hid::Result::Ok) {
            PrintResult("read", read);
            PrintResult("write", opened.handle->Write(request));
            return 0;
        }
    }
}
