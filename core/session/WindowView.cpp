// SPDX-License-Identifier: MIT
#include "session/WindowView.h"

namespace tarvex {

// Compares closing messages and window views field by field; a view's `message` goes through the
// message comparison only when both views hold one.
bool operator==(const ClosingMessage& a, const ClosingMessage& b) {
    return a.caption == b.caption && a.text == b.text;
}

bool operator==(const WindowView& a, const WindowView& b) {
    // An unset optional differs from one that is set: `endWith` of 0 is not equal to none.
    return a.deviceName == b.deviceName && a.deviceVersion == b.deviceVersion &&
           a.fileVersion == b.fileVersion && a.updateEnabled == b.updateEnabled &&
           a.progressRange == b.progressRange && a.progressPosition == b.progressPosition &&
           a.waitCursor == b.waitCursor && a.message == b.message && a.endWith == b.endWith &&
           a.deviceRecognised == b.deviceRecognised && a.busy == b.busy &&
           a.closeAfterUpdate == b.closeAfterUpdate && a.epoch == b.epoch &&
           a.noAccessText == b.noAccessText;
}

} // namespace tarvex
