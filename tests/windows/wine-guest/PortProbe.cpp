// SPDX-License-Identifier: MIT
// The Windows HID port against a device that is pulled out while it is open, for the kernel
// guest's Wine test. Waits for the device to be listed, opens it and exchanges a version
// request, prints "open", then waits for a line on standard input (the test pulls the device
// out meanwhile) and writes and reads once more. Prints each result as the port names it, with
// the system's last error as the port's call left it:
//   write: gone (error 1167)
//   read: gone (error 1167)
//   done
// usage: tarvex-wine-port-probe WAIT_SECONDS
// Exit codes: 0 both calls ran, 1 the device was not found or did not answer, 2 bad usage.
#include "device/Protocol.h"
#include "hid/HidPort.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const auto port = hid::MakeSystemPort();
    std::vector<hid::InterfaceInfo> found;
    for (int waited = 0; waited <= std::atoi(argv[1]) * 4; ++waited) {
        found = port->List(tarvex::DEVICE_VENDOR_ID, tarvex::DEVICE_PRODUCT_ID);
        if (!found.empty()) break;
        ::Sleep(250);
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
    if (opened.handle->Write(request) != hid::Result::Ok ||
        opened.handle->Read(answer, tarvex::REPORT_READ_TIMEOUT) != hid::Result::Ok) {
        std::printf("no answer\n");
        return 1;
    }
    std::printf("open\n");

    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    PrintResult("write", opened.handle->Write(request));
    PrintResult("read", opened.handle->Read(answer, tarvex::REPORT_READ_TIMEOUT));
    std::printf("done\n");
    return 0;
}
