// The main dialog: the window, and every piece of runtime state of the program. Its members
// are defined in the folder of their subsystem: the shell handlers in app/, FindDevice in
// device/, IdentifyDevice in monitor/, OnUpdateClicked and UpdateFirmware in update/.
#pragma once

#include "framework/Framework.h"

#include <atomic>
#include <mutex>

class CUpdateFirmwareDlg : public CDialog {
public:
    explicit CUpdateFirmwareDlg(CWnd* pParent = nullptr);
    ~CUpdateFirmwareDlg() override;

    // Device discovery: walks the HID interfaces and leaves the device's handle in
    // m_hDevice. Returns 1 when found, 0 (m_hDevice NULL) when not.
    int FindDevice();
    // One report of the command exchange on m_hDevice (device/): each sets only the bytes of
    // its report in m_outReport (the rest carry over) and returns the write's result;
    // ReadAnswer reads the next input report into m_inReport, waiting at most
    // REPORT_READ_TIMEOUT_MS, FALSE when it fails or runs out.
    BOOL SendCommand(BYTE nCommand);
    BOOL SendAddressedCommand(BYTE nCommand, DWORD dwAddress, BYTE nParam);
    BOOL SendDataPacket(const BYTE* pData);
    BOOL ReadAnswer();
    // Identification exchange on a handle just opened: 1 when recognised.
    int IdentifyDevice();
    // Writes the built-in image to the device and reports the outcome in a message box.
    void UpdateFirmware(const BYTE* pImage);

    // Shared with the monitor thread; each flag is written in one store and read afresh.
    std::atomic<BYTE> m_bRunning{0};
    std::atomic<CWinThread*> m_pMonitorThread{nullptr};
    std::atomic<BYTE> m_bBusy{0};
    std::atomic<HANDLE> m_hDevice{nullptr};

    DWORD m_dwBytesWritten = 0;
    DWORD m_dwBytesRead = 0;
    BYTE m_outReport[65] = {};
    BYTE m_inReport[65] = {};
    BYTE m_nMinor = 0;
    DWORD m_nMajor = 0;
    CEdit m_editDeviceName;
    CEdit m_editDeviceVersion;
    CEdit m_editFileVersion;
    CString m_strVersion;
    CProgressCtrl m_progress;
    HICON m_hIcon = nullptr;

    // The update's working fields.
    BYTE m_chunkBuffer[256] = {};
    BYTE m_nBlock = 0;
    DWORD m_dwBlockAddress = 0;
    DWORD m_nChunk = 0;
    DWORD m_nPacket = 0;
    DWORD m_dwExpectedChecksum = 0;

    // Keeps the two threads' device exchanges apart: the monitor holds it for each of its
    // exchanges and tests m_bBusy under it; the update handler takes it once after setting
    // m_bBusy, so no monitor exchange is under way or can start while an update runs.
    // Never held across a window operation.
    std::mutex m_deviceLock;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Esc end the dialog without WM_CLOSE; the monitor is stopped on those paths too.
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnUpdateClicked();
    void OnClose();

    // Clears m_bRunning and waits, serving the monitor's window operations, until the monitor
    // has cleared m_pMonitorThread.
    void StopMonitor();

    DECLARE_MESSAGE_MAP()
};

// The monitor thread's procedure; pParam is the dialog.
UINT MonitorThreadProc(LPVOID pParam);

// How a version number is shown: the major in hex, a point, the minor in two hex digits
// (0x0123 reads "V1.23"). Formatted with the major and the minor as arguments.
#define VERSION_FORMAT "V%X.%02X"

// The device version as last read, the version number in the low 16 bits.
extern DWORD g_deviceVersion;
// Sum modulo 2^32 of the block checksums the device reported in the current update.
extern DWORD g_totalChecksum;
