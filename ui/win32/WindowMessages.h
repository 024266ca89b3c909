// SPDX-License-Identifier: MIT
// The message that the monitor's and the update's threads post to the main window: one
// session event, its values packed into the message's two parameters. Events reach the window
// in the order they were posted, on the UI thread, and nothing of the window is shared with
// the poster.
#pragma once

#include "session/WindowInput.h"

#include <windows.h>

namespace ui_win32 {

constexpr UINT WM_SESSION_EVENT = WM_APP + 1;

struct PackedEvent {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Each parameter holds 32 bits on a 32-bit build, which is all an event needs: the kind and a
// 16-bit version or position in wParam, a 32-bit epoch or range in lParam.
PackedEvent Pack(const tarvex::SessionEvent& event);
tarvex::SessionEvent Unpack(WPARAM wParam, LPARAM lParam);

inline bool PostSessionEvent(HWND window, const tarvex::SessionEvent& event) {
    const PackedEvent packed = Pack(event);
    return PostMessageW(window, WM_SESSION_EVENT, packed.wParam, packed.lParam) != FALSE;
}

} // namespace ui_win32
