// The test hooks' state. Tests set it on the UI thread; the backend may read it on any thread.
#include "framework/backend/Hooks.h"

#include <map>
#include <mutex>

// Holds the overrides tests install and hands them to the backend, with one mutex guarding all of
// them. Setters replace the stored value and the afx_hooks getters copy it out, so callers never
// hold a reference into this state. AfxTestResetHooks returns everything to unset.
void AfxResetThreadStartHook();

namespace {

std::mutex g_lock;
std::map<int, bool> g_keys;
AfxMessageBoxHandler g_messageBox;
// An entry holding nullopt means the string is reported missing; no entry means it is not
// overridden.
std::map<UINT, std::optional<std::string>> g_strings;
AfxModalHook g_modal;

} // namespace

void AfxTestSetKeyHeld(int nVirtKey, bool held) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_keys[nVirtKey] = held;
}

void AfxTestSetMessageBoxHandler(AfxMessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messageBox = std::move(handler);
}

void AfxTestSetString(UINT nID, const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_strings[nID] = text ? std::optional<std::string>(text) : std::nullopt;
}

void AfxTestSetModalHook(AfxModalHook hook) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_modal = std::move(hook);
}

void AfxTestResetHooks() {
    // Runs before g_lock is taken, so the two resets are not one atomic step.
    AfxResetThreadStartHook();
    std::lock_guard<std::mutex> lock(g_lock);
    g_keys.clear();
    g_messageBox = nullptr;
    g_strings.clear();
    g_modal = nullptr;
}

namespace afx_hooks {

std::optional<bool> KeyHeld(int nVirtKey) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_keys.find(nVirtKey);
    // A key set to false is still an answer, distinct from nullopt for a key never set.
    return it == g_keys.end() ? std::nullopt : std::optional<bool>(it->second);
}

AfxMessageBoxHandler MessageBoxHandler() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Calling it under g_lock would deadlock if the handler set another hook.
    return g_messageBox;
}

bool StringOverride(UINT nID, std::optional<std::string>* pText) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_strings.find(nID);
    // *pText is left untouched here.
    if (it == g_strings.end()) return false;
    *pText = it->second;
    return true;
}

AfxModalHook ModalHook() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_modal;
}

} // namespace afx_hooks
