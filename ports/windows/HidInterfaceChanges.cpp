// SPDX-License-Identifier: MIT
#include "HidInterfaceChanges.h"

#include "SystemError.h"

#include <dbt.h>
extern "C" {
#include <hidsdi.h>
}

#include <system_error>

namespace hid {
namespace {

// Raises a change hint whenever a HID device interface arrives or is removed. A thread of its own
// makes a message-only window, registers it for these notifications and runs its message loop. The
// constructor waits until that thread has stored how the start went; the destructor posts the
// message that ends the loop, then joins.
constexpr const char* WINDOW_CLASS = "TarvexHidInterfaceChanges";

// Ends the loop: the registration and the window go on the thread that made them.
constexpr UINT MESSAGE_END = WM_APP + 1;

} // namespace

HidInterfaceChanges::HidInterfaceChanges(ChangeHints& hints) : m_hints(hints) {
    const HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready) {
        m_started = FromError(GetLastError());
        return;
    }
    try {
        m_thread = std::thread([this, ready] { Run(ready); });
        // Once this returns, m_started is final and the thread is done with `ready`, so closing it
        // below is in order. Run must set the event on its failure paths too, or this wait never
        // ends.
        WaitForSingleObject(ready, INFINITE);
    } catch (const std::system_error& error) {
        m_started =
            Result(Result::Failed, Result::Source::None, error.code().value(), error.what());
    }
    CloseHandle(ready);
}

HidInterfaceChanges::~HidInterfaceChanges() {
    // A null window means Run failed early or never began, so there is no loop to end and the join
    // needs no message.
    if (const HWND window = m_window.load()) PostMessageA(window, MESSAGE_END, 0, 0);
    if (m_thread.joinable()) m_thread.join();
}

void HidInterfaceChanges::Run(HANDLE ready) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HidInterfaceChanges::WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    // A second port finds the class registered already.
    RegisterClassExA(&windowClass);
    const HWND window = CreateWindowExA(0, WINDOW_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
    if (!window) {
        m_started = FromError(GetLastError());
        SetEvent(ready);
        return;
    }
    // WindowProc is static and finds its object through this slot, so it is filled before the
    // registration can bring a notification.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    const HDEVNOTIFY registration =
        RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!registration) {
        m_started = FromError(GetLastError());
        DestroyWindow(window);
        SetEvent(ready);
        return;
    }
    // Stored before the event is set, so the destructor is sure to find the window of a loop that
    // started.
    m_window = window;
    m_started = Result::Ok;
    SetEvent(ready);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == window && message.message == MESSAGE_END) break;
        DispatchMessageA(&message);
    }
    UnregisterDeviceNotification(registration);
    DestroyWindow(window);
}

LRESULT CALLBACK HidInterfaceChanges::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message == WM_DEVICECHANGE &&
        (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        auto* self =
            reinterpret_cast<HidInterfaceChanges*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self) self->m_hints.Raise();
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace hid
