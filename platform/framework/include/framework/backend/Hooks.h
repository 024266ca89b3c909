// For backends only: the state the test hooks leave, which the backend consults before doing
// the real thing. The application never includes this.
#pragma once

#include "framework/TestHooks.h"

#include <optional>
#include <string>

namespace afx_hooks {

// The answer set for that key, if a test set one.
std::optional<bool> KeyHeld(int nVirtKey);
// The handler, if a test installed one (copied, so it may be called without a lock).
AfxMessageBoxHandler MessageBoxHandler();
// Whether a test replaced that string; *pText is then the replacement (empty optional: missing).
bool StringOverride(UINT nID, std::optional<std::string>* pText);
AfxModalHook ModalHook();

} // namespace afx_hooks
