// SPDX-License-Identifier: MIT
// What the main window shows, as one value: both windows draw it as it is and decide nothing
// of their own. NextView.h says how it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex {

// The progress bar's range before the first update sets its own: a progress control's default.
constexpr unsigned PROGRESS_INITIAL_RANGE = 100;

// The message that closes an update, up until the user dismisses it.
struct ClosingMessage {
    std::string caption;
    std::string text;

    bool operator==(const ClosingMessage&) const = default;
};

struct WindowView {
    // Drawn.
    std::string deviceName;
    std::string deviceVersion;
    std::string fileVersion;
    bool updateEnabled = false;
    unsigned progressRange = PROGRESS_INITIAL_RANGE;
    unsigned progressPosition = 0;
    bool waitCursor = false;
    std::optional<ClosingMessage> message; // a modal message box while set
    std::optional<int> endWith;            // the window ends, with this result

    // Kept for the next step, not drawn.
    bool deviceRecognised = false;       // the device shown is one the window offers to update
    bool busy = false;                   // from a click until its closing message is dismissed
    std::optional<int> closeAfterUpdate; // a close asked for while busy
    bool closeWithoutMessage = false;    // that close is an end: the message is not waited for
    std::uint32_t epoch = 0;             // monitor events of another epoch are stale
    std::string noAccessText;            // the device name field's text for NoAccess
    std::string busyText;                // the device name field's text for Busy

    // Every field, by construction: a field added is compared without a word more.
    bool operator==(const WindowView&) const = default;
};

} // namespace tarvex
