// SPDX-License-Identifier: MIT
#include "device/BootLoaderLink.h"

#include <utility>

namespace tarvex {

BootLoaderLink::BootLoaderLink(hid::Port& port) : m_port(port) {}

WalkResult BootLoaderLink::FindDevice() {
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
}

hid::Result BootLoaderLink::Write() {
    return m_interface ? m_interface->Write(m_outReport) : hid::Result::Gone;
}

hid::Result BootLoaderLink::SendCommand(std::uint8_t command) {
    BuildCommandReport(m_outReport, command);
    return Write();
}

hid::Result BootLoaderLink::SendAddressedCommand(std::uint8_t command, std::uint32_t address,
                                                 std::uint8_t param) {
    BuildAddressedCommandReport(m_outReport, command, address, param);
    return Write();
}

hid::Result BootLoaderLink::SendDataPacket(const std::uint8_t* data) {
    BuildDataPacket(m_outReport, data);
    return Write();
}

hid::Result BootLoaderLink::ReadAnswer() {
    return m_interface ? m_interface->Read(m_inReport, REPORT_READ_TIMEOUT) : hid::Result::Gone;
}

} // namespace tarvex
