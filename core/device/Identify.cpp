// SPDX-License-Identifier: MIT
#include "device/Identify.h"

namespace tarvex {

Identity IdentifyDevice(BootLoaderLink& link) {
    Identity identity;
    if (link.SendCommand(CMD_READ_VERSION) != hid::Result::Ok) return identity;
    if (link.ReadAnswer() == hid::Result::Ok) {
        identity.versionRead = true;
        identity.version = AnswerVersion(link.InReport());
        identity.modeByte = AnswerModeByte(link.InReport());
    }
    const bool recognised = identity.versionRead && IsRecognisedMode(identity.modeByte);

    if (link.SendAddressedCommand(CMD_READ_CHECKSUM, APP_FLASH_BASE, BLOCK_COUNT) !=
        hid::Result::Ok)
        return identity;
    link.ReadAnswer(); // read and dropped: whatever it holds, the outcome is the same

    identity.recognised = recognised;
    return identity;
}

} // namespace tarvex
