// SPDX-License-Identifier: MIT
#include "device/BootLoaderLink.h"

#include <algorithm>
#include <utility>

namespace tarvex {

BootLoaderLink::BootLoaderLink(hid::Port& port) : m_port(port) {}

WalkResult BootLoaderLink::FindDevice() {
    KeepInStep(); // an answer still to come would reach the handle the walk opens as well
    // One listing serves the whole walk, so its order holds from the first candidate to the last.
    const auto candidates = m_port.List(DEVICE_VENDOR_ID, DEVICE_PRODUCT_ID);
    // Answers owed by an interface that has gone never come.
    if (std::none_of(candidates.begin(), candidates.end(),
                     [this](const hid::InterfaceInfo& c) { return c.path == m_owedPath; }))
        ForgetOwed();
    bool refused = false; // one that is still there would not open
    for (const hid::InterfaceInfo& candidate : candidates) {
        hid::Opened opened = m_port.Open(candidate.path);
        if (opened.result == hid::Result::Ok) {
            Take(std::move(opened.handle), candidate.path);
            return WalkResult::Found;
        }
        // One unplugged since the listing is no refusal: it is simply not there.
        if (opened.result == hid::Result::Gone) continue;
        m_lastOpenResult = opened.result;
        refused = true;
    }
    Close();
    return refused ? WalkResult::NoAccess : WalkResult::NoDevice;
}

WalkResult BootLoaderLink::OpenPath(const std::string& path) {
    KeepInStep();
    hid::Opened opened = m_port.Open(path);
    if (opened.result != hid::Result::Ok) {
        m_lastOpenResult = opened.result;
        if (opened.result == hid::Result::Gone && path == m_owedPath) ForgetOwed();
        Close();
        return opened.result == hid::Result::Gone ? WalkResult::NoDevice : WalkResult::NoAccess;
    }
    Take(std::move(opened.handle), path);
    return WalkResult::Found;
}

void BootLoaderLink::Take(std::unique_ptr<hid::Interface> handle, std::string path) {
    // The new handle is open before the old one closes, as the device allows two openers.
    m_interface = std::move(handle);
    m_path = std::move(path);
    // Another interface's answers never reach this handle; the same one's still may, and are
    // waited for before its first answered command.
    if (m_path != m_owedPath) ForgetOwed();
}

void BootLoaderLink::Close() {
    m_interface.reset();
    m_path.clear();
    // The owed answers stay owed: the device may still give them, and a handle opened on it
    // before they come receives them as well.
}

void BootLoaderLink::ForgetOwed() {
    m_owedAnswers = 0;
    m_owedPath.clear();
}

void BootLoaderLink::KeepInStep() {
    // With no handle open the owed answers wait for the next one on their interface.
    if (m_owedAnswers == 0 || !m_interface) return;
    Report dropped{};
    // The owed answers, in the order their commands went. Once one does not come within the
    // wait, none of the rest is waited for, and nothing else is queued either.
    for (; m_owedAnswers > 0; --m_owedAnswers) {
        if (m_interface->Read(dropped, LATE_ANSWER_WAIT) != hid::Result::Ok) {
            ForgetOwed();
            return;
        }
    }
    ForgetOwed();
    // Whatever else is queued already: a failed read may have left its answer behind.
    while (m_interface->Read(dropped, std::chrono::milliseconds(0)) == hid::Result::Ok) {
    }
}

hid::Result BootLoaderLink::Write() {
    if (!m_interface) return hid::Result::Gone;
    const hid::Result result = m_interface->Write(m_outReport);
    // The interface went away: what it still owed never comes, to this handle or a later one.
    if (result == hid::Result::Gone) ForgetOwed();
    return result;
}

hid::Result BootLoaderLink::SendCommand(std::uint8_t command) {
    if (IsAnswered(command)) KeepInStep();
    BuildCommandReport(m_outReport, command);
    return Write();
}

hid::Result BootLoaderLink::SendAddressedCommand(std::uint8_t command, std::uint32_t address,
                                                 std::uint8_t param) {
    KeepInStep(); // both addressed commands are answered
    BuildAddressedCommandReport(m_outReport, command, address, param);
    return Write();
}

hid::Result BootLoaderLink::SendDataPacket(PacketBytes packet) {
    BuildDataPacket(m_outReport, packet);
    return Write();
}

hid::Result BootLoaderLink::ReadAnswer() {
    if (!m_interface) return hid::Result::Gone;
    const hid::Result result = m_interface->Read(m_inReport, REPORT_READ_TIMEOUT);
    // Gone: the interface went away, and nothing it owed comes any more. Anything else that
    // fails may still leave an answer to come, or already queued.
    if (result == hid::Result::Gone) {
        ForgetOwed();
    } else if (result != hid::Result::Ok) {
        ++m_owedAnswers;
        m_owedPath = m_path;
    }
    return result;
}

} // namespace tarvex
