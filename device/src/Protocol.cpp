/*
 * Packs command fields into report bytes and unpacks answer fields byte by byte, so the order on
 * the wire does not depend on the host's.
 */
#include "device/Protocol.h"

#include <cstring>

void BuildCommandReport(BYTE* pReport, BYTE nCommand) {
    const DWORD header = CommandHeader(nCommand);
    pReport[0] = 0x00;
    for (int i = 0; i < 4; ++i)
        pReport[1 + i] = static_cast<BYTE>(header >> (8 * i));
}

void BuildAddressedCommandReport(BYTE* pReport, BYTE nCommand, DWORD dwAddress, BYTE nParam) {
    BuildCommandReport(pReport, nCommand);
    // Block 1 at 0x08002400 goes out as 00 24 00 08.
    for (int i = 0; i < 4; ++i)
        pReport[5 + i] = static_cast<BYTE>(dwAddress >> (8 * i));
    pReport[9] = nParam;
}

void BuildDataPacket(BYTE* pReport, const BYTE* pData) {
    std::memcpy(pReport + 1, pData, PACKET_SIZE);
}

WORD AnswerVersion(const BYTE* pReport) {
    return static_cast<WORD>(pReport[5] * 256 + pReport[6]);
}

BYTE AnswerModeByte(const BYTE* pReport) {
    return pReport[7];
}

DWORD AnswerChecksum(const BYTE* pReport) {
    // Widened before shifting: as a promoted int, a top byte of 0x80 or more would reach the sign
    // bit.
    return DWORD{pReport[5]} | (DWORD{pReport[6]} << 8) | (DWORD{pReport[7]} << 16) |
           (DWORD{pReport[8]} << 24);
}
