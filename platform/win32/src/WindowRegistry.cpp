/*
 * Keeps one process-wide table from window handle to framework object, with the replaced window
 * procedure and the wrappers owned for that window. AttachWindow, ChildWindow and SystemMenuOf
 * create or extend an entry, the lookups read it, and DetachWindowTree removes it when the window
 * goes. The lock is not recursive, so nothing that calls back into these functions, such as a CWnd
 * destructor, may run while it is held.
 */
#include "WindowRegistry.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win32 {
namespace {

struct Entry {
    CWnd* pWnd = nullptr;
    HWND hParent = nullptr;
    WNDPROC pfnOldProc = nullptr;
    std::unique_ptr<CWnd> owned;    // a wrapper made by ChildWindow
    std::unique_ptr<CMenu> sysMenu; // made by SystemMenuOf
};

std::mutex g_lock;
// Built on first use; callers must hold g_lock for as long as they use the reference or an entry
// in it.
std::unordered_map<HWND, Entry>& Table() {
    static std::unordered_map<HWND, Entry> table;
    return table;
}

} // namespace

void AttachWindow(CWnd* pWnd, HWND hWnd, HWND hParent, WNDPROC pfnOldProc) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The entry may already exist. Its wrapper and menu are left in place, so pointers handed out
    // earlier stay valid.
    Entry& entry = Table()[hWnd];
    entry.pWnd = pWnd;
    entry.hParent = hParent;
    entry.pfnOldProc = pfnOldProc;
    pWnd->m_hWnd = hWnd;
}

CWnd* LookupWindow(HWND hWnd) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(hWnd);
    return it == Table().end() ? nullptr : it->second.pWnd;
}

WNDPROC OriginalWindowProc(HWND hWnd) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(hWnd);
    // Null also for a window recorded without a procedure, such as a control from SubclassDlgItem;
    // CWnd::DefWindowProc then falls back to DefWindowProcA.
    return it == Table().end() ? nullptr : it->second.pfnOldProc;
}

CWnd* ChildWindow(HWND hWnd, HWND hParent) {
    std::lock_guard<std::mutex> lock(g_lock);
    Entry& entry = Table()[hWnd];
    // An entry can exist without an object when SystemMenuOf made it first.
    if (entry.pWnd == nullptr) {
        entry.owned = std::make_unique<CWnd>();
        entry.owned->m_hWnd = hWnd;
        entry.pWnd = entry.owned.get();
        entry.hParent = hParent;
    }
    return entry.pWnd;
}

CMenu* SystemMenuOf(HWND hWnd, HMENU hMenu) {
    std::lock_guard<std::mutex> lock(g_lock);
    Entry& entry = Table()[hWnd];
    if (!entry.sysMenu) entry.sysMenu = std::make_unique<CMenu>();
    // Set on each call, as the window's menu handle may have changed since the last one.
    entry.sysMenu->m_hMenu = hMenu;
    return entry.sysMenu.get();
}

void DetachWindowTree(HWND hWnd) {
    // Wrappers are destroyed after the lock is released: their destructors come back here.
    std::vector<Entry> gone;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto& table = Table();
        for (auto it = table.begin(); it != table.end();) {
            // Reaches the window and its direct children, by the parent recorded with them.
            if (it->first == hWnd || it->second.hParent == hWnd) {
                // Objects not owned here outlive the window and must not keep a dead handle.
                if (it->second.pWnd) it->second.pWnd->m_hWnd = nullptr;
                gone.push_back(std::move(it->second));
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void ForgetObject(CWnd* pWnd) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto& table = Table();
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.pWnd == pWnd && !it->second.owned)
            it = table.erase(it);
        else
            ++it;
    }
}

} // namespace win32
