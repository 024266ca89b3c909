// The update procedure: version request and the two gates, then block by block an erase, the
// block's 16 data packets, the program command and a checksum compared with the release's
// table, and a closing version request. It ends with exactly one message box: the step that
// failed, or the confirmation with the sum of the reported block checksums.
//
// A read that fails (the device has gone, or has not answered within the read bound) ends the
// update at the step that waited: nothing is decided on the bytes of an earlier answer.
#include "app/UpdateFirmwareDlg.h"
#include "update/Payload.h"

#include <cstring>

namespace {

const char CAPTION_ERROR[] = "Error";
const char CAPTION_OK[] = "OK";
const char SUCCESS_FORMAT[] = "Update and Verify OK!\nCheckSum:0x%08X\nRelease " RELEASE_TEXT;

// The lowest mode byte with which the device takes an update.
constexpr BYTE MIN_UPDATE_MODE = 0x90;
constexpr DWORD PROGRESS_STEPS = BLOCK_COUNT + 1; // one per block, one for the closing

bool KeyHeld(int nVirtKey) {
    return (static_cast<WORD>(GetKeyState(nVirtKey)) & 0xFF00) != 0;
}

// Either Shift key, read at this moment; the right one only if the left is not held.
bool OverrideHeld() {
    return KeyHeld(VK_LSHIFT) || KeyHeld(VK_RSHIFT);
}

} // namespace

void CUpdateFirmwareDlg::UpdateFirmware(const BYTE* pImage) {
    m_nBlock = 0;
    m_dwExpectedChecksum = 0;
    m_nPacket = 0;
    m_nChunk = 0;

    BeginWaitCursor();
    auto fail = [this](const char* text) {
        EndWaitCursor();
        MessageBox(text, CAPTION_ERROR, MB_OK);
    };

    // Checks: only the version request reaches the device before the gates have passed.
    if (!SendCommand(CMD_READ_VERSION)) return fail("Device version Read Error!");
    if (!ReadAnswer()) return fail("Device version Read Error!");
    g_deviceVersion = AnswerVersion(m_inReport);

    if (AnswerModeByte(m_inReport) < MIN_UPDATE_MODE)
        return fail("Device version is not Guide version\nCan't be Updated!");

    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_STEPS));
    m_progress.SendMessage(PBM_SETSTEP, 1, 0);
    m_progress.SendMessage(PBM_SETPOS, 0, 0);

    if (g_deviceVersion == FILE_VERSION && !OverrideHeld())
        return fail("Device version is equal to File version\nCan't be Updated!");
    if (g_deviceVersion > FILE_VERSION && !OverrideHeld())
        return fail("Device version is higher than File version\nCan't be Updated!");

    // Blocks, in ascending order: erase, data, program, verify.
    g_totalChecksum = 0;
    m_dwExpectedChecksum = 0;
    for (m_nBlock = 0; m_nBlock < BLOCK_COUNT; m_nBlock++) {
        m_dwBlockAddress = APP_FLASH_BASE + BLOCK_SIZE * m_nBlock;

        if (!SendAddressedCommand(CMD_ROM_ERASE, m_dwBlockAddress, m_nBlock) || !ReadAnswer())
            return fail("Device Rom Erase error!");

        for (m_nChunk = 0; m_nChunk < BLOCK_SIZE / CHUNK_SIZE; m_nChunk++) {
            std::memcpy(m_chunkBuffer,
                        pImage + (BLOCK_SIZE / CHUNK_SIZE * m_nBlock + m_nChunk) * CHUNK_SIZE,
                        CHUNK_SIZE);
            for (m_nPacket = 0; m_nPacket < CHUNK_SIZE / PACKET_SIZE; m_nPacket++) {
                if (!SendDataPacket(m_chunkBuffer + PACKET_SIZE * m_nPacket))
                    return fail("Device Rom Update error!");
            }
        }

        if (!SendCommand(CMD_ROM_WRITE) || !ReadAnswer()) return fail("Device Rom Write error!");

        if (!SendAddressedCommand(CMD_READ_CHECKSUM, m_dwBlockAddress, 1))
            return fail("Device Checksum Read error!");
        m_dwExpectedChecksum = g_expectedChecksums[m_nBlock];
        // Without an answer there is no checksum to compare or to add.
        if (!ReadAnswer()) return fail("Checksum error!");
        m_nPacket = AnswerChecksum(m_inReport);
        g_totalChecksum += m_nPacket;
        if (m_nPacket != m_dwExpectedChecksum) return fail("Checksum error!");

        m_progress.SendMessage(PBM_STEPIT, 0, 0);
    }

    // Closing: the version the device now reports.
    if (!SendCommand(CMD_READ_VERSION) || !ReadAnswer()) return fail("Firmware version error!");
    g_deviceVersion = AnswerVersion(m_inReport);

    m_nMajor = g_deviceVersion >> 8;
    m_nMinor = static_cast<BYTE>(g_deviceVersion & 0xFF);
    m_strVersion.Format(VERSION_FORMAT, static_cast<unsigned>(m_nMajor),
                        static_cast<unsigned>(m_nMinor));
    m_editDeviceVersion.SetWindowText(m_strVersion);

    m_progress.SendMessage(PBM_STEPIT, 0, 0);
    EndWaitCursor();

    CString text;
    text.Format(SUCCESS_FORMAT, static_cast<unsigned>(g_totalChecksum));
    MessageBox(text, CAPTION_OK, MB_OK);
}
