// SPDX-License-Identifier: MIT
// The main window: the dialog laid out from template IDD_MAIN, a plain dialog procedure, the
// system menu with the About box, the monitor's events shown as they are posted, and the
// "Update" button, whose update runs on a worker thread so that the window keeps painting.
//
// Only the UI thread touches the window. The monitor and the worker post messages carrying
// values (WindowMessages.h); the worker's run is read by the UI thread after it has joined
// the worker. A close asked for during an update takes effect once the update has ended.
#pragma once

#include "clock/Clock.h"
#include "device/BootLoaderLink.h"
#include "hid/HidPort.h"
#include "monitor/Monitor.h"
#include "update/UpdateAction.h"

#include <windows.h>

#include <optional>
#include <thread>

namespace ui_win32 {

class MainWindow {
public:
    // The dialogs, the icon and the strings come from `instance`'s resources.
    MainWindow(HINSTANCE instance, hid::Port& port, tarvex::Clock& clock);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window and runs it until it is closed: IDOK (Enter), IDCANCEL (Esc, the close
    // command), or -1 when the window could not be made. The monitor has stopped on return.
    INT_PTR Run();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog();
    void OnSysCommand(WPARAM command);
    bool OnPaintIconic();
    void OnMonitorEvent(const tarvex::MonitorEvent& event);
    void RequestClose(INT_PTR result);

    // MainWindowUpdate.cpp
    void OnUpdateClicked();
    void RunUpdateOnWorker();
    void OnUpdateProgress(unsigned position, unsigned range);
    void OnUpdateEnded();
    bool SetWaitCursor();

    void SetItemText(int id, const std::string& text);

    HINSTANCE m_instance;
    tarvex::Clock& m_clock;
    tarvex::SharedLink m_link;
    tarvex::Monitor m_monitor;
    HWND m_window = nullptr; // set before the monitor starts, cleared once it has stopped
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;

    // UI thread only.
    bool m_updating = false; // from the click until the closing message box is dismissed
    std::optional<INT_PTR> m_closeAfterUpdate;

    std::thread m_worker;
    // Written by the worker before it posts WM_UPDATE_ENDED; read once the worker is joined.
    tarvex::UpdateRun m_finishedRun;
};

} // namespace ui_win32
