// The identification exchange, made once on a device the monitor's walk has just opened:
// the version request, then a checksum request over the whole image whose answer is read and
// dropped. The device counts as recognised when the low four bits of its mode byte are 6.
#include "app/UpdateFirmwareDlg.h"
#include "device/Protocol.h"

int CUpdateFirmwareDlg::IdentifyDevice() {
    m_nBlock = 0; // the recognised flag

    if (!SendCommand(CMD_READ_VERSION)) return 0;
    if (ReadAnswer()) {
        g_deviceVersion = AnswerVersion(m_inReport);
        if ((AnswerModeByte(m_inReport) & 0x0F) == 0x06) m_nBlock = 1;
    }

    m_dwBlockAddress = APP_FLASH_BASE;
    if (!SendAddressedCommand(CMD_READ_CHECKSUM, m_dwBlockAddress, BLOCK_COUNT)) return 0;
    ReadAnswer(); // read and dropped: whatever it holds, the outcome is the same

    return m_nBlock;
}
