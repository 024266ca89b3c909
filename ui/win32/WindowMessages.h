// SPDX-License-Identifier: MIT
// The messages that other threads post to the main window. Each carries its values: the
// monitor's events and the update's progress, version and end reach the window in the order
// they were posted, on the UI thread, and nothing of the window is shared with the poster.
#pragma once

#include "monitor/MonitorEvent.h"

#include <windows.h>

#include <cstdint>

namespace ui_win32 {

// wParam: the event's kind in the low byte, its version above; lParam: its epoch.
constexpr UINT WM_MONITOR_EVENT = WM_APP + 1;
// wParam: the position; lParam: the range.
constexpr UINT WM_UPDATE_PROGRESS = WM_APP + 2;
// wParam: the version the device reported after the blocks were written.
constexpr UINT WM_UPDATE_DEVICE_VERSION = WM_APP + 3;
// The worker has left its run and is ending; no parameters.
constexpr UINT WM_UPDATE_ENDED = WM_APP + 4;

inline bool PostMonitorEvent(HWND window, const tarvex::MonitorEvent& event) {
    const WPARAM kindAndVersion =
        static_cast<WPARAM>(event.kind) | (static_cast<WPARAM>(event.version) << 8);
    // An LPARAM holds 32 bits on a 32-bit build: an epoch is compared by its low 32 bits
    // there, and 2^32 updates in one run of the program do not happen.
    return PostMessageA(window, WM_MONITOR_EVENT, kindAndVersion,
                        static_cast<LPARAM>(event.epoch)) != FALSE;
}

inline tarvex::MonitorEvent MonitorEventOf(WPARAM wParam, LPARAM lParam) {
    tarvex::MonitorEvent event;
    event.kind = static_cast<tarvex::MonitorEvent::Kind>(wParam & 0xFF);
    event.version = static_cast<std::uint16_t>((wParam >> 8) & 0xFFFF);
    event.epoch = static_cast<std::uint64_t>(static_cast<ULONG_PTR>(lParam));
    return event;
}

} // namespace ui_win32
