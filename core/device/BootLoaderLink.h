// SPDX-License-Identifier: MIT
// The link to the boot loader: the open interface of the device and the two report buffers
// that every exchange goes through. The buffers are never cleared: a report sets only its own
// bytes and the rest go out as earlier reports left them, whoever sent those (the monitor's
// identification, its keep-alives, an update).
//
// Answers are kept in step with the commands they belong to. A read that runs out leaves its
// answer owed: the device may still give it, and the system hands an input report to every
// handle open on the device when it comes, a handle opened since included. So before the next
// command whose answer it reads, and before a walk opens another handle, the link waits for
// the owed answers on the handle it holds (at most LATE_ANSWER_WAIT each) and drops them with
// whatever else is queued there. Closing the handle does not settle them: a handle the link
// opens on the same interface later may still be reached, so they stay owed, and are waited
// for and dropped on that handle before its first answered command. They are forgotten only
// once they can reach no handle of the link: a walk finds the interface gone, or the link
// opens another one. Nothing relies on the device echoing a command's header.
//
// A link is not itself thread-safe; SharedLink (below) gives one thread at a time the link.
#pragma once

#include "device/Protocol.h"
#include "hid/HidPort.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tarvex {

// What a walk for the device came to.
enum class WalkResult {
    Found,    // the device is open on the link
    NoDevice, // no interface with the device's ids is present, or each had gone when opened
    NoAccess, // one is present, but none could be opened (the last refusal says why)
};

class BootLoaderLink {
public:
    explicit BootLoaderLink(hid::Port& port);
    BootLoaderLink(const BootLoaderLink&) = delete;
    BootLoaderLink& operator=(const BootLoaderLink&) = delete;

    // The walk: the first interface with the device's ids that opens is taken; the ones before
    // it that would not open are passed over, the ones after it are not opened. The handle the
    // link held before is closed once the walk has ended, whatever it found.
    WalkResult FindDevice();
    // Takes the interface at `path` instead of walking; closes the one held before.
    WalkResult OpenPath(const std::string& path);
    // Why the last interface that would not open refused (meaningful after NoAccess).
    hid::Result LastOpenResult() const { return m_lastOpenResult; }

    bool IsOpen() const { return m_interface != nullptr; }
    // The port the link opens its interfaces on.
    hid::Port& Port() const { return m_port; }
    const std::string& Path() const { return m_path; }
    // Closes the interface; the buffers keep their bytes, and the answers still owed stay
    // owed to the next handle on the same interface.
    void Close();

    // One report each, from the output buffer; Ok once the device has taken it, else why not
    // (Gone when no interface is open).
    hid::Result SendCommand(std::uint8_t command);
    hid::Result SendAddressedCommand(std::uint8_t command, std::uint32_t address,
                                     std::uint8_t param);
    hid::Result SendDataPacket(PacketBytes packet);
    // Reads the next answer into the input buffer, waiting at most REPORT_READ_TIMEOUT.
    hid::Result ReadAnswer();

    const Report& OutReport() const { return m_outReport; }
    const Report& InReport() const { return m_inReport; }

private:
    hid::Result Write();
    void Take(std::unique_ptr<hid::Interface> handle, std::string path);
    // Waits for the owed answers and drops them with anything else queued on the handle.
    void KeepInStep();
    // The owed answers can reach no handle of the link any more.
    void ForgetOwed();

    hid::Port& m_port;
    std::unique_ptr<hid::Interface> m_interface;
    std::string m_path;
    hid::Result m_lastOpenResult = hid::Result::Ok;
    unsigned m_owedAnswers = 0;
    // The interface the owed answers come from: only a handle on it can be reached by them.
    std::string m_owedPath;
    Report m_outReport{};
    Report m_inReport{};
};

// One link shared by the monitor and the update: one exchange at a time. Whoever holds an
// Access holds the link; nobody holds it across anything that waits for a window.
class SharedLink {
public:
    explicit SharedLink(hid::Port& port) : m_link(port) {}

    class Access {
    public:
        BootLoaderLink* operator->() const { return m_link; }
        BootLoaderLink& operator*() const { return *m_link; }

    private:
        friend class SharedLink;
        Access(std::mutex& mutex, BootLoaderLink& link) : m_lock(mutex), m_link(&link) {}
        std::unique_lock<std::mutex> m_lock;
        BootLoaderLink* m_link;
    };

    // Waits for any exchange in progress to end.
    Access Lock() { return Access(m_mutex, m_link); }
    // The link's port, which stays the same for the link's life: no exchange is waited for.
    hid::Port& Port() const { return m_link.Port(); }

private:
    std::mutex m_mutex;
    BootLoaderLink m_link;
};

} // namespace tarvex
