// SPDX-License-Identifier: MIT
#include "hid/HidPort.h"

namespace hid {

// Turns a result into words for messages: one function maps a kind to a fixed phrase, the other
// adds the bound and the system's reason, borrowing that phrase for kinds it does not word itself.
const char* Describe(Result::Kind kind) {
    switch (kind) {
    case Result::Ok:
        return "ok";
    case Result::Gone:
        return "gone";
    case Result::TimedOut:
        return "timed out";
    case Result::NoAccess:
        return "permission denied";
    case Result::Busy:
        return "busy";
    case Result::Failed:
        break;
    }
    // Also reached by a value outside the enumerators, so the pointer is never null.
    return "failed";
}

std::string Explain(const Result& result, std::chrono::milliseconds bound) {
    std::string text;
    switch (result.kind) {
    case Result::Gone:
        text = "device gone";
        break;
    case Result::NoAccess:
        text = "denied";
        break;
    case Result::TimedOut:
        text = "timed out";
        // The default bound of zero leaves the duration out.
        if (bound.count() > 0) {
            const long long ms = bound.count();
            // Whole seconds are shortened: 2000 gives "2 s", 1500 stays "1500 ms".
            text += " after " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                                : std::to_string(ms) + " ms");
        }
        break;
    default:
        text = Describe(result);
        break;
    }
    // Without a source the code means nothing, so only the text, if present, is shown.
    if (result.source != Result::Source::None) {
        text += result.source == Result::Source::Errno ? " (errno " : " (error ";
        text += std::to_string(result.code);
        if (!result.text.empty()) text += ": " + result.text;
        text += ")";
    } else if (!result.text.empty()) {
        text += " (" + result.text + ")";
    }
    return text;
}

} // namespace hid
