// What hidraw does with the device's reports, seen from both ends.
#include "Check.h"
#include "sim/uhid/UhidDevice.h"

#include <hidapi/hidapi.h>

#include <cstring>

namespace guest {

// Plugs in a virtual device that echoes each report with data byte 4 replaced, then writes and
// reads once through hidapi and compares both ends. Without a node or a handle the case stops
// early, as the later steps need both. The write after unplugging goes through the handle that is
// still open.
void WireCase() {
    using namespace sim::uhid;
    UhidDevice device([](const Report& out, Report& answer) {
        answer = out;
        answer.data[4] = 0x5A;
        return true;
    });
    std::string error;
    GUEST_CHECK(device.Plug(&error), "wire: virtual device created %s", error.c_str());
    const std::string node = device.WaitForNode(5000);
    GUEST_CHECK(!node.empty(), "wire: hidraw node %s", node.c_str());
    if (node.empty()) return;

    hid_init();
    hid_device* h = hid_open_path(node.c_str());
    GUEST_CHECK(h != nullptr, "wire: hid_open_path(%s)", node.c_str());
    if (!h) return;
    unsigned char out[65] = {0};
    // out[0] stays 0 as the report id, so data byte n carries n + 1: 1 comes first and 64 last,
    // and a shift by one would show.
    for (int i = 1; i < 65; ++i) out[i] = static_cast<unsigned char>(i);
    GUEST_CHECK(hid_write(h, out, 65) == 65, "wire: 65-byte write taken");
    unsigned char in[65] = {};
    const int got = hid_read_timeout(h, in, sizeof in, 5000);
    GUEST_CHECK(got == 64 && in[0] == 1 && in[4] == 0x5A && in[63] == 64,
                "wire: answer read as 64 bytes without report id (%d)", got);
    const auto outputs = device.Outputs();
    GUEST_CHECK(outputs.size() == 1 && outputs[0].data[0] == 1 && outputs[0].data[63] == 64,
                "wire: device saw the 64 data bytes, report id dropped");
    device.Unplug();
    GUEST_CHECK(hid_write(h, out, 65) == -1, "wire: write after unplug fails");
    hid_close(h);
    hid_exit();
}

} // namespace guest
