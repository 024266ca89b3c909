// One report of the command exchange, through the dialog's buffers and its device handle.
// Every transfer goes through the platform's bounded calls; a read waits at most
// REPORT_READ_TIMEOUT_MS for the answer.
#include "app/UpdateFirmwareDlg.h"
#include "device/Protocol.h"
#include "hid/HidApi.h"

BOOL CUpdateFirmwareDlg::SendCommand(BYTE nCommand) {
    BuildCommandReport(m_outReport, nCommand);
    return HidWriteReport(m_hDevice, m_outReport, REPORT_SIZE, &m_dwBytesWritten);
}

BOOL CUpdateFirmwareDlg::SendAddressedCommand(BYTE nCommand, DWORD dwAddress, BYTE nParam) {
    BuildAddressedCommandReport(m_outReport, nCommand, dwAddress, nParam);
    return HidWriteReport(m_hDevice, m_outReport, REPORT_SIZE, &m_dwBytesWritten);
}

BOOL CUpdateFirmwareDlg::SendDataPacket(const BYTE* pData) {
    BuildDataPacket(m_outReport, pData);
    return HidWriteReport(m_hDevice, m_outReport, REPORT_SIZE, &m_dwBytesWritten);
}

BOOL CUpdateFirmwareDlg::ReadAnswer() {
    return HidReadReport(m_hDevice, m_inReport, REPORT_SIZE, &m_dwBytesRead,
                         REPORT_READ_TIMEOUT_MS);
}
