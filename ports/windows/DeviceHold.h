// SPDX-License-Identifier: MIT
// One updater to a device: while one of our programs has a HID interface open, every other one
// of ours finds it busy and sends it nothing. The hold is a named event in the system's global
// namespace, named after the interface's path: it exists while a handle to it is open, so
// whoever finds it there is refused, and it goes with the last handle, which the system closes
// however the process ends, killed included. An event made by another user's program cannot
// be opened by this user, which tells that it is there all the same. Programs of either word
// size and of every session meet the same name.
//
// The interface itself is still opened for sharing, and within one process the handles of one
// interface share one hold: the window's walk at the click opens the device while its
// monitor's handle is still open. A name in the object manager depends on nothing of the HID
// class driver, so it holds under Wine as on Windows.
#pragma once

#include "hid/HidPort.h"

#include <string>
#include <utility>

namespace hid {

// This process's share of the hold on one interface; the hold ends with its last share.
class DeviceHold {
public:
    DeviceHold() = default;
    ~DeviceHold();
    DeviceHold(DeviceHold&& other) noexcept : m_name(std::exchange(other.m_name, {})) {}
    DeviceHold& operator=(DeviceHold&& other) noexcept;
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;

    // Takes a share of the hold on the interface at `path`: Ok, or Busy while another process
    // holds it. Where the system makes no named event at all the interface is not refused for
    // it: nothing would then ever let the user update the device.
    static Result Take(const std::string& path, DeviceHold& hold);
    // The name of the event that holds the interface at `path`, the same in every program.
    static std::wstring NameFor(const std::string& path);

private:
    void Let();
    std::wstring m_name; // empty while nothing is held
};

} // namespace hid
