// SPDX-License-Identifier: MIT
// A virtual HID device made through the kernel's /dev/uhid: the kernel creates a real HID
// device for it, with a hidraw node that hidapi finds like any USB device's. Reports the
// kernel sends to the device arrive here as output events and are handed to a report handler;
// its answers go back as input reports.
//
// The device looks like the boot loader on the wire: USB bus, vendor 0x0483, product 0xDF66,
// one 64-byte input and one 64-byte output report on a vendor usage page, no report ids.
// Linux only; opening /dev/uhid needs root (or a udev rule granting it).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct uhid_event; // <linux/uhid.h>

namespace sim::uhid {

constexpr uint16_t DEVICE_VENDOR_ID = 0x0483;
constexpr uint16_t DEVICE_PRODUCT_ID = 0xDF66;
constexpr size_t REPORT_DATA_SIZE = 64;

struct Report {
    uint8_t data[REPORT_DATA_SIZE] = {};
};

// What the device does with one output report (the 64 data bytes, as a USB device sees them):
// returns true and fills the answer to send one input report, false to send none.
using ReportHandler = std::function<bool(const Report& out, Report& answer)>;

// What crossed the kernel boundary, for tests to compare with the simulated bus.
struct UhidEvent {
    enum Kind { Output, Input, Open, Close } kind;
    std::vector<uint8_t> bytes; // Output: as the kernel delivered it; Input: as sent
};

class UhidDevice {
public:
    struct Identity {
        uint16_t vendor = DEVICE_VENDOR_ID;
        uint16_t product = DEVICE_PRODUCT_ID;
        std::string name = "Virtual boot loader 0483:DF66";
        std::string uniq; // empty: a unique one is made up, to find the hidraw node by
        // The input report's size in the report descriptor: fewer than 64 bytes make a device
        // whose answers are short.
        uint8_t inputSize = REPORT_DATA_SIZE;
    };

    explicit UhidDevice(ReportHandler handler);
    UhidDevice(ReportHandler handler, Identity identity);
    ~UhidDevice(); // unplugs and closes /dev/uhid
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Opens /dev/uhid and creates the kernel device; false with a reason when it cannot.
    bool Plug(std::string* error = nullptr);
    // Destroys the kernel device: open handles fail from then on. Safe from any thread, also
    // from inside the report handler (the answer to that report is then not sent).
    void Unplug();
    bool IsPlugged() const { return m_plugged.load(); }

    // Sends one input report of `size` bytes (at most 64) unasked.
    bool SendInput(std::span<const uint8_t> data);

    // The hidraw node the kernel made for this device ("/dev/hidraw0"), waiting up to
    // timeoutMs for it to appear; empty when it did not.
    std::string WaitForNode(int timeoutMs) const;

    // Output reports whose leading report id 0 was dropped, as the USB HID driver drops it
    // before a real device sees the report.
    size_t OutputCount() const;
    size_t InputCount() const;
    size_t OpenCount() const;
    std::vector<UhidEvent> Events() const;
    // Every output report as the device saw it (64 bytes each), in order.
    std::vector<Report> Outputs() const;

private:
    void EventLoop();
    bool Send(const uhid_event& event);
    void OnOutput(std::span<const uint8_t> data);
    void Record(UhidEvent::Kind kind, std::span<const uint8_t> data = {});
    void Unrecord(); // the input just recorded could not be sent

    ReportHandler m_handler;
    Identity m_identity;
    int m_fd = -1;
    int m_wake = -1; // eventfd that wakes the event loop to stop
    std::atomic<bool> m_plugged{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_sendLock; // one event written to /dev/uhid at a time
    mutable std::mutex m_logLock;
    std::vector<UhidEvent> m_events;
    std::vector<Report> m_outputs;
    size_t m_inputs = 0;
    size_t m_opens = 0;
};

} // namespace sim::uhid
