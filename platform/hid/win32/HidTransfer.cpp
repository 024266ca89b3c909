// Report transfers on Windows. The device is opened for overlapped I/O so that every transfer
// can be bounded: a plain ReadFile on a HID handle waits for the next input report forever, and
// a device that stops answering must never hang the monitor or the update.
#include "hid/HidApi.h"

namespace {

// A write goes to the device's interrupt endpoint at once; one that has not completed after
// this long belongs to a device that no longer takes reports.
constexpr DWORD HID_WRITE_TIMEOUT_MS = 2000;

// The manual-reset event an overlapped transfer signals; closed when the transfer is over.
class TransferEvent {
public:
    TransferEvent() : m_hEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~TransferEvent() {
        if (m_hEvent) CloseHandle(m_hEvent);
    }
    TransferEvent(const TransferEvent&) = delete;
    TransferEvent& operator=(const TransferEvent&) = delete;
    HANDLE get() const { return m_hEvent; }

private:
    HANDLE m_hEvent;
};

// Starts a transfer through start(&overlapped) and waits at most dwTimeoutMs for it. On time-out
// the transfer is cancelled, and the wait for its end keeps the buffer and the OVERLAPPED record
// alive until the system has let go of them. A transfer that completed just before the
// cancellation counts as done.
template <typename StartTransfer>
BOOL RunBounded(HANDLE hDevice, StartTransfer start, LPDWORD pTransferred, DWORD dwTimeoutMs) {
    DWORD transferred = 0;
    if (pTransferred) *pTransferred = 0;
    TransferEvent event;
    if (!event.get()) return FALSE;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();

    if (!start(&overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return FALSE;
        if (WaitForSingleObject(event.get(), dwTimeoutMs) != WAIT_OBJECT_0) {
            CancelIo(hDevice);
        }
    }
    const BOOL done = GetOverlappedResult(hDevice, &overlapped, &transferred, TRUE);
    if (pTransferred) *pTransferred = transferred;
    return done ? TRUE : FALSE;
}

} // namespace

const DWORD HID_OPEN_FLAGS = FILE_FLAG_OVERLAPPED;

BOOL HidWriteReport(HANDLE hDevice, const BYTE* pReport, DWORD nLength, LPDWORD pBytesWritten) {
    return RunBounded(
        hDevice,
        [&](LPOVERLAPPED pOverlapped) {
            return WriteFile(hDevice, pReport, nLength, nullptr, pOverlapped);
        },
        pBytesWritten, HID_WRITE_TIMEOUT_MS);
}

BOOL HidReadReport(HANDLE hDevice, BYTE* pReport, DWORD nLength, LPDWORD pBytesRead,
                   DWORD dwTimeoutMs) {
    return RunBounded(
        hDevice,
        [&](LPOVERLAPPED pOverlapped) {
            return ReadFile(hDevice, pReport, nLength, nullptr, pOverlapped);
        },
        pBytesRead, dwTimeoutMs);
}
