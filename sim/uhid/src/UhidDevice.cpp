// SPDX-License-Identifier: MIT
#include "sim/uhid/UhidDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace sim::uhid {
namespace {

// Vendor-defined page, one application collection with a 64-byte input and a 64-byte output
// report and no report id, the layout of the boot loader's interface.
const uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF, // Usage Page (Vendor Defined 0xFF00)
    0x09, 0x01,       // Usage (0x01)
    0xA1, 0x01,       // Collection (Application)
    0x09, 0x02,       //   Usage (0x02)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x40,       //   Report Count (64)
    0x81, 0x02,       //   Input (Data, Variable, Absolute)
    0x09, 0x03,       //   Usage (0x03)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x40,       //   Report Count (64)
    0x91, 0x02,       //   Output (Data, Variable, Absolute)
    0xC0,             // End Collection
};
// Where the input report's count sits in it.
constexpr size_t kInputCountAt = 17;

std::string MakeUniq() {
    static std::atomic<unsigned> counter{0};
    return "tarvex-uhid-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// Into one of the event's fixed-size text fields, cut to fit and always terminated.
void CopyString(std::span<uint8_t> dest, const std::string& s) {
    if (dest.empty()) return;
    const std::size_t n = std::min(s.size(), dest.size() - 1);
    std::copy_n(s.begin(), n, dest.begin());
    std::fill(dest.begin() + n, dest.end(), uint8_t{0});
}

// The hidraw node whose HID device carries this uniq string, or empty.
std::string FindNodeByUniq(const std::string& uniq) {
    DIR* dir = opendir("/sys/class/hidraw");
    if (!dir) return {};
    std::string node;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream uevent(std::string("/sys/class/hidraw/") + e->d_name + "/device/uevent");
        for (std::string line; std::getline(uevent, line);)
            if (line == "HID_UNIQ=" + uniq) node = std::string("/dev/") + e->d_name;
    }
    closedir(dir);
    return node;
}

} // namespace

UhidDevice::UhidDevice(ReportHandler handler) : UhidDevice(std::move(handler), Identity{}) {}

UhidDevice::UhidDevice(ReportHandler handler, Identity identity)
    : m_handler(std::move(handler)), m_identity(std::move(identity)) {
    if (m_identity.uniq.empty()) m_identity.uniq = MakeUniq();
}

UhidDevice::~UhidDevice() {
    Unplug();
    if (m_thread.joinable()) {
        m_stop = true;
        uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_wake >= 0) close(m_wake);
    if (m_fd >= 0) close(m_fd);
}

bool UhidDevice::Plug(std::string* error) {
    auto fail = [error](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    if (m_plugged) return true;
    if (m_fd < 0) {
        m_fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return fail(errno == ENOENT ? "no /dev/uhid (modprobe uhid)" : "cannot open /dev/uhid");
        m_wake = eventfd(0, EFD_CLOEXEC);
        if (m_wake < 0) return fail("eventfd");
        m_thread = std::thread([this] { EventLoop(); });
    }
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    CopyString({ev.u.create2.name, sizeof ev.u.create2.name}, m_identity.name);
    CopyString({ev.u.create2.phys, sizeof ev.u.create2.phys}, "tarvex-uhid/input0");
    CopyString({ev.u.create2.uniq, sizeof ev.u.create2.uniq}, m_identity.uniq);
    ev.u.create2.rd_size = sizeof kReportDescriptor;
    ev.u.create2.bus = BUS_USB;
    ev.u.create2.vendor = m_identity.vendor;
    ev.u.create2.product = m_identity.product;
    ev.u.create2.version = 0x0100;
    std::memcpy(ev.u.create2.rd_data, kReportDescriptor, sizeof kReportDescriptor);
    ev.u.create2.rd_data[kInputCountAt] = m_identity.inputSize;
    m_plugged = true; // before the event: the kernel may deliver output at once
    if (!Send(ev)) {
        m_plugged = false;
        return fail("UHID_CREATE2");
    }
    return true;
}

void UhidDevice::Unplug() {
    if (!m_plugged.exchange(false)) return;
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    Send(ev);
}

bool UhidDevice::Send(const uhid_event& event) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    return write(m_fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

bool UhidDevice::SendInput(std::span<const uint8_t> data) {
    if (!m_plugged || data.size() > REPORT_DATA_SIZE) return false;
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    ev.u.input2.size = static_cast<uint16_t>(data.size());
    std::ranges::copy(data, ev.u.input2.data);
    Record(UhidEvent::Input, data);
    if (Send(ev)) return true;
    Unrecord();
    return false;
}

std::string UhidDevice::WaitForNode(int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string node = FindNodeByUniq(m_identity.uniq);
        if (!node.empty() && access(node.c_str(), F_OK) == 0) return node;
        if (std::chrono::steady_clock::now() >= until) return {};
        usleep(10000);
    }
}

void UhidDevice::EventLoop() {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!m_stop) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) continue; // woken to stop
        if (!(fds[0].revents & POLLIN)) continue;
        uhid_event ev{};
        if (read(m_fd, &ev, sizeof ev) <= 0) continue;
        switch (ev.type) {
        case UHID_OPEN:
            Record(UhidEvent::Open);
            break;
        case UHID_CLOSE:
            Record(UhidEvent::Close);
            break;
        case UHID_OUTPUT:
            if (ev.u.output.rtype == UHID_OUTPUT_REPORT)
                OnOutput(std::span<const uint8_t>(ev.u.output.data)
                             .first(std::min<size_t>(ev.u.output.size, UHID_DATA_MAX)));
            break;
        case UHID_GET_REPORT: { // the device has no feature reports
            uhid_event reply{};
            reply.type = UHID_GET_REPORT_REPLY;
            reply.u.get_report_reply.id = ev.u.get_report.id;
            reply.u.get_report_reply.err = EIO;
            Send(reply);
            break;
        }
        case UHID_SET_REPORT: {
            uhid_event reply{};
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = ev.u.set_report.id;
            reply.u.set_report_reply.err = EIO;
            Send(reply);
            break;
        }
        default:
            break;
        }
    }
}

void UhidDevice::OnOutput(std::span<const uint8_t> data) {
    Record(UhidEvent::Output, data);
    // hidraw hands a write to the device as it came, report id byte included. For a device
    // without report ids the USB HID driver drops a leading 0 before the transfer, so the
    // device sees only the 64 data bytes; uhid does not, so the drop is made here.
    if (!data.empty() && data[0] == 0) data = data.subspan(1);
    Report out;
    std::ranges::copy(data.first(std::min(data.size(), REPORT_DATA_SIZE)), out.data);
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_outputs.push_back(out);
    }
    Report answer;
    if (!m_handler || !m_handler(out, answer) || !m_plugged) return;
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    ev.u.input2.size = REPORT_DATA_SIZE;
    std::ranges::copy(answer.data, ev.u.input2.data);
    // Logged before it is sent: whoever reads the answer finds it in the log already.
    Record(UhidEvent::Input, answer.data);
    if (!Send(ev)) Unrecord();
}

void UhidDevice::Unrecord() {
    std::lock_guard<std::mutex> lock(m_logLock);
    m_events.pop_back();
    --m_inputs;
}

void UhidDevice::Record(UhidEvent::Kind kind, std::span<const uint8_t> data) {
    std::lock_guard<std::mutex> lock(m_logLock);
    m_events.push_back({kind, std::vector<uint8_t>(data.begin(), data.end())});
    if (kind == UhidEvent::Input) ++m_inputs;
    if (kind == UhidEvent::Open) ++m_opens;
}

size_t UhidDevice::OutputCount() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_outputs.size();
}

size_t UhidDevice::InputCount() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_inputs;
}

size_t UhidDevice::OpenCount() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_opens;
}

std::vector<UhidEvent> UhidDevice::Events() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_events;
}

std::vector<Report> UhidDevice::Outputs() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_outputs;
}

} // namespace sim::uhid
