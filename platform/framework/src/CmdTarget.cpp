// Message-map lookup: the most derived class's table first, each table in its own order,
// then the base class's, up to CCmdTarget's empty table.
#include "framework/Wnd.h"

namespace {

// Finds and runs the handler for a message. OnWndMsg starts at the map the virtual GetMessageMap
// returns, follows pfnGetBaseMap until it is null, and lets Matches test each entry. An entry with
// nMessage 0 ends a table, so this one holds nothing else.
const AFX_MSGMAP_ENTRY NO_ENTRIES[] = {{0, 0, 0, 0, nullptr}};
const AFX_MSGMAP ROOT_MAP = {nullptr, &NO_ENTRIES[0]};

// Only WM_COMMAND is narrowed by code and inclusive ID range: nID 10 with nLastID 12 takes 10, 11
// and 12.
bool Matches(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam) {
    if (entry.nMessage != message) return false;
    if (message != WM_COMMAND) return true;
    const UINT nCode = HIWORD(wParam);
    const UINT nID = LOWORD(wParam);
    return entry.nCode == nCode && entry.nID <= nID && nID <= entry.nLastID;
}

} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    return &ROOT_MAP;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nMessage != 0; ++entry) {
            if (Matches(*entry, message, wParam)) {
                // The first match ends the search, even when its result is 0.
                const LRESULT result = entry->pfnThunk(this, wParam, lParam);
                if (pResult) *pResult = result;
                return TRUE;
            }
        }
    }
    return FALSE;
}
