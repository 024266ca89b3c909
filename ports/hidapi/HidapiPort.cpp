// SPDX-License-Identifier: MIT
// The HID port on Linux, over hidapi's hidraw backend.
//
// hidraw nodes are shared by nature: any number of openers may hold one. So that no two of our
// programs write to one device at once, each handle also holds the node (NodeHold.h), taken
// before hidapi opens it: another of our programs is refused as busy and sends it nothing.
// A read returns the
// report data without the id of the device's unnumbered reports, so the id 0 is put back in
// byte 0 and a report reads the same on every platform. A shorter report is a failed read,
// as on every platform: the caller's buffer keeps its bytes.
//
// hidapi is not thread-safe: hid_init, hid_enumerate, hid_open_path and hid_close share the
// library's global state (its initialisation, and a global error string that a failed listing
// or open frees and replaces), so two threads in them at once can free it twice. They are taken
// one at a time under one lock for the whole process (update --all opens devices from several
// threads at once). Reads and writes on different handles share nothing and are not locked.
//
// Changes to the set of interfaces come from the system's device events (HidrawChanges.h),
// followed once a watch asks for them and until the port is destroyed.
#include "AccessRemedy.h"
#include "EventFedPort.h"
#include "HidrawChanges.h"
#include "NodeHold.h"
#include "SystemError.h"

#include "hid/HidPort.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace hid {

Result::Kind KindOfErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return Result::NoAccess;
    case EBUSY:
        return Result::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Result::Gone;
    case ETIMEDOUT:
        return Result::TimedOut;
    default:
        return Result::Failed;
    }
}

Result FromErrno(int error) {
    return Result(KindOfErrno(error), Result::Source::Errno, error, std::strerror(error));
}

namespace {

// Held for every call into hidapi's global state.
std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

// Called with LibraryLock held. hidapi's library starts once per process; a failure is kept, and
// every call after it is answered by it.
Result InitOnce() {
    static std::once_flag once;
    static Result started;
    std::call_once(once, [] {
        errno = 0;
        if (hid_init() != 0) started = FromErrno(errno ? errno : EIO);
    });
    return started;
}

// hidapi says only that the node did not open; the node itself says why.
Result WhyNotOpened(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    close(fd);
    return Result::Failed;
}

class HidapiInterface : public Interface {
public:
    HidapiInterface(hid_device* device, NodeHold hold)
        : m_hold(std::move(hold)), m_device(device) {}
    ~HidapiInterface() override {
        std::lock_guard<std::mutex> lock(LibraryLock());
        hid_close(m_device);
    } // the hold goes after the handle
    HidapiInterface(const HidapiInterface&) = delete;
    HidapiInterface& operator=(const HidapiInterface&) = delete;

    Result Write(const Report& report) override {
        // A device that has gone fails here, which is how removal shows. A device that stops
        // taking reports holds the write in the kernel until the USB stack gives up on it.
        errno = 0;
        if (hid_write(m_device, report.data(), report.size()) < 0) return FromErrno(errno);
        return Result::Ok;
    }

    Result Read(Report& report, std::chrono::milliseconds bound) override {
        const int timeout = static_cast<int>(std::min<long long>(bound.count(), 0x7FFFFFFF));
        Report received{};
        errno = 0;
        const int n = hid_read_timeout(m_device, received.data() + 1, received.size() - 1, timeout);
        if (n < 0) return errno ? FromErrno(errno) : Result::Gone;
        if (n == 0) return Result::TimedOut;
        if (n != static_cast<int>(received.size() - 1)) return Result::Failed;
        report = received; // byte 0 stays 0: the id of an unnumbered report
        return Result::Ok;
    }

private:
    NodeHold m_hold;
    hid_device* m_device;
};

// A hidraw node is refused as busy (BusyHint) only while another of our programs holds it.
class HidapiPort : public EventFedPort {
public:
    HidapiPort()
        : EventFedPort([](ChangeHints& hints) { return std::make_unique<HidrawChanges>(hints); }) {}

    std::vector<InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        std::vector<InterfaceInfo> found;
        {
            std::lock_guard<std::mutex> lock(LibraryLock());
            if (InitOnce() != Result::Ok) return found;
            hid_device_info* list = hid_enumerate(vendorId, productId);
            for (const hid_device_info* info = list; info; info = info->next)
                found.push_back({info->path, info->vendor_id, info->product_id});
            hid_free_enumeration(list);
        }
        // hidapi lists in the order the system does; sorted by path, a walk always meets the
        // same interface first.
        std::sort(found.begin(), found.end(),
                  [](const InterfaceInfo& a, const InterfaceInfo& b) { return a.path < b.path; });
        return found;
    }

    Opened Open(const std::string& path) override {
        NodeHold hold;
        const Result held = NodeHold::Take(path, hold);
        if (held != Result::Ok) return {nullptr, held};
        hid_device* device = nullptr;
        {
            std::lock_guard<std::mutex> lock(LibraryLock());
            const Result started = InitOnce();
            if (started != Result::Ok) return {nullptr, started};
            device = hid_open_path(path.c_str());
        }
        if (!device) {
            const Result why = WhyNotOpened(path);
            if (why == Result::NoAccess) {
                std::lock_guard<std::mutex> lock(m_refusedLock);
                m_refusedPath = path;
            }
            return {nullptr, why};
        }
        return {std::make_unique<HidapiInterface>(device, std::move(hold)), Result::Ok};
    }

    // hidraw nodes belong to root unless the udev rule hands them to the user at the seat and
    // to plugdev; the remedy fits what the system shows of the node last refused.
    AccessHint NoAccessHint() const override {
        std::string refused;
        {
            std::lock_guard<std::mutex> lock(m_refusedLock);
            refused = m_refusedPath;
        }
        return AccessHintFor(ChooseAccessRemedy(m_accessSources, refused),
                             m_accessSources.userName());
    }

    // Only our own programs hold a node (NodeHold.h): whoever holds it is another updater.
    AccessHint BusyHint() const override {
        return {"Busy: another updater holds the device",
                "another updater holds the device; try again once it has ended."};
    }

    Result StartResult() override { return InitOnce(); }

private:
    const AccessSources m_accessSources = AccessSources::System();
    mutable std::mutex m_refusedLock;
    std::string m_refusedPath; // the node whose open was last refused for want of access
};

} // namespace

std::unique_ptr<Port> MakeSystemPort() {
    return std::make_unique<HidapiPort>();
}

} // namespace hid
