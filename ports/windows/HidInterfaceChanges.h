// SPDX-License-Identifier: MIT
// The system's device notifications for the HID interface class: each arrival and removal of
// a HID interface raises the port's change hints. They come as messages to a window, so a
// thread of its own holds a message-only window (never shown, no part of any front end)
// registered for them, and runs its message loop until the object is destroyed.
#pragma once

#include "hid/ChangeHints.h"

#include <windows.h>

#include <atomic>
#include <thread>

namespace hid {

class HidInterfaceChanges {
public:
    explicit HidInterfaceChanges(ChangeHints& hints);
    ~HidInterfaceChanges();
    HidInterfaceChanges(const HidInterfaceChanges&) = delete;
    HidInterfaceChanges& operator=(const HidInterfaceChanges&) = delete;

    // False when the window or the registration could not be made: no hints will come.
    bool Registered() const { return m_window.load() != nullptr; }

private:
    // Makes the window and registers it; the loop runs only when both succeeded.
    void Run(HANDLE ready);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ChangeHints& m_hints;
    std::atomic<HWND> m_window{nullptr};
    std::thread m_thread;
};

} // namespace hid
