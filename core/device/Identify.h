// SPDX-License-Identifier: MIT
// The identification exchange, made once on a device the monitor has just found: the version
// request, then a checksum request over the whole image whose answer is read and dropped.
#pragma once

#include "device/BootLoaderLink.h"

#include <cstdint>

namespace tarvex {

struct Identity {
    // Both writes and the version read succeeded, and the mode byte's low four bits are 6.
    bool recognised = false;
    // From the version answer; meaningful when versionRead.
    bool versionRead = false;
    std::uint16_t version = 0;
    std::uint8_t modeByte = 0;
};

Identity IdentifyDevice(BootLoaderLink& link);

// Whether the monitor recognises a device by its mode byte. The update makes its own test.
constexpr bool IsRecognisedMode(std::uint8_t modeByte) {
    return (modeByte & 0x0F) == 0x06;
}

} // namespace tarvex
