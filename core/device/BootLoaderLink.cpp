// SPDX-License-Identifier: MIT
#include "device/BootLoaderLink.h"

#include <utility>

namespace tarvex {

BootLoaderLink::BootLoaderLink(hid::Port& port) : m_port(port) {}

WalkResult BootLoaderLink::FindDevice() {
    KeepInStep(); // an answer still to come would reach the handle the walk opens as well
    // One listing serves the whole walk, so its order holds from the first candidate to the last.
    const auto candidates = m_port.List(DEVICE_VENDOR_ID, DEVICE_PRODUCT_ID);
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
}

void BootLoaderLink::Close() {
    m_interface.reset();
    m_path.clear();
    m_owedAnswers = 0; // no handle of this link is left for them to reach
}

void BootLoaderLink::KeepInStep() {
    if (m_owedAnswers == 0 || !m_interface) return;
    Report dropped{};
    // The owed answers, in the order their commands went. Once one does not come within the
    // wait, none of the rest is waited for, and nothing else is queued either.
    for (; m_owedAnswers > 0; --m_owedAnswers) {
        if (m_interface->Read(dropped, LATE_ANSWER_WAIT) != hid::Result::Ok) {
            m_owedAnswers = 0;
            return;
        }
    }
    // Whatever else is queued already: a failed read may have left its answer behind.
    while (m_interface->Read(dropped, std::chrono::milliseconds(0)) == hid::Result::Ok) {
    }
}

hid::Result BootLoaderLink::Write() {
    return m_interface ? m_interface->Write(m_outReport) : hid::Result::Gone;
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
    // Gone: no handle of this device is left for the answer to reach. Anything else that
    // fails may still leave one to come, or already queued.
    if (result != hid::Result::Ok && result != hid::Result::Gone) ++m_owedAnswers;
    return result;
}

} // namespace tarvex
