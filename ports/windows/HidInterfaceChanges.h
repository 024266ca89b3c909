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

class HidInterfaceChanges : public ChangeSource {
public:
    explicit HidInterfaceChanges(ChangeHints& hints);
    ~HidInterfaceChanges() override;
    HidInterfaceChanges(const HidInterfaceChanges&) = delete;
    HidInterfaceChanges& operator=(const HidInterfaceChanges&) = delete;

    // Not Ok when the window or the registration could not be made: no hints will come.
    Result Started() const override { return m_started; }

private:
    // Makes the window and registers it; the loop runs only when both succeeded.
    void Run(HANDLE ready);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ChangeHints& m_hints;
    std::atomic<HWND> m_window{nullptr};
    Result m_started = Result::Failed; // written by the thread before it signals it is ready
    std::thread m_thread;
};

} // namespace hid
