// The device monitor: a worker thread that makes the window follow the device. While no
// device is held it searches once a second; a device it finds is identified once and shown;
// while one is held it writes a keep-alive every 200 ms, and a keep-alive that cannot be
// written means the device has gone.
//
// Device exchanges happen under m_deviceLock with m_bBusy tested under it, so the monitor
// never searches, identifies or writes while an update runs. The lock is released before
// any window operation: those are carried out by the UI thread, which may itself be waiting
// for the lock inside the Update handler.
#include "app/UpdateFirmwareDlg.h"
#include "device/Protocol.h"
#include "hid/HidApi.h"
#include "monitor/MonitorTimings.h"
#include "res/Resource.h"

#include <mutex>

namespace {

const char DEVICE_NAME_TEXT[] = "Brenlo Tarvex for Quindle";
const char UNKNOWN_DEVICE_TEXT[] = "Unknow device !";

// A pass made while no device is held.
void DiscoveryPass(CUpdateFirmwareDlg& dlg) {
    Sleep(MONITOR_SEARCH_WAIT_MS);

    int recognised = 0;
    CString strVersion;
    {
        std::lock_guard<std::mutex> lock(dlg.m_deviceLock);
        // An update holds the device: its own walk decides what m_hDevice holds.
        if (dlg.m_bBusy || dlg.m_hDevice != nullptr) return;
        if (!dlg.FindDevice()) return;
        recognised = dlg.IdentifyDevice();
        if (recognised) {
            dlg.m_nMajor = g_deviceVersion >> 8;
            dlg.m_nMinor = static_cast<BYTE>(g_deviceVersion & 0xFF);
            dlg.m_strVersion.Format(VERSION_FORMAT, static_cast<unsigned>(dlg.m_nMajor),
                                    static_cast<unsigned>(dlg.m_nMinor));
            // The window takes its text from a copy: the update may format its own version
            // into m_strVersion once the lock is released.
            strVersion = dlg.m_strVersion;
        }
    }

    if (recognised) {
        dlg.m_editDeviceName.SetWindowText(DEVICE_NAME_TEXT);
        dlg.m_editDeviceVersion.SetWindowText(strVersion);
        dlg.GetDlgItem(IDC_UPDATE)->EnableWindow(TRUE);
    } else {
        dlg.m_editDeviceName.SetWindowText(UNKNOWN_DEVICE_TEXT);
    }
}

// A pass made while a device is held.
void KeepAlivePass(CUpdateFirmwareDlg& dlg) {
    Sleep(MONITOR_KEEPALIVE_WAIT_MS);

    {
        std::lock_guard<std::mutex> lock(dlg.m_deviceLock);
        // No keep-alive while an update runs; nothing to do if the update's walk found nothing.
        if (dlg.m_bBusy) return;
        HANDLE hDevice = dlg.m_hDevice;
        if (hDevice == nullptr) return;
        if (dlg.SendCommand(CMD_KEEP_ALIVE)) return;

        // The device has gone: give up the handle before any window is touched.
        CloseHandle(hDevice);
        dlg.m_hDevice = nullptr;
    }

    dlg.m_editDeviceName.SetWindowText("");
    dlg.m_editDeviceVersion.SetWindowText("");
    dlg.GetDlgItem(IDC_UPDATE)->EnableWindow(FALSE);
    dlg.m_progress.SendMessage(PBM_SETPOS, 0, 0);
}

} // namespace

UINT MonitorThreadProc(LPVOID pParam) {
    auto& dlg = *static_cast<CUpdateFirmwareDlg*>(pParam);
    while (dlg.m_bRunning) {
        if (dlg.m_hDevice == nullptr)
            DiscoveryPass(dlg);
        else
            KeepAlivePass(dlg);
    }
    dlg.m_pMonitorThread = nullptr;
    return 1;
}
