// CMenu over the dialog's own system menu.
#include "SystemMenu.h"

#include "framework/Wnd.h"

using namespace qtbackend;

// Adds to the same item list ShowSystemMenu reads. A CMenu without a handle returns FALSE.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    SystemMenuData* menu = MenuDataOf(m_hMenu);
    if (menu == nullptr) return FALSE;
    const bool separator = (nFlags & MF_SEPARATOR) != 0;
    // A separator is stored with id 0 and no text, whatever the caller passed; a null text becomes
    // an empty string.
    menu->items.push_back({nFlags, separator ? 0u : static_cast<UINT>(nIDNewItem),
                           separator || lpszNewItem == nullptr ? "" : lpszNewItem});
    return TRUE;
}

// Separators count as items too; -1 means there is no menu, as opposed to 0 for an empty one.
int CMenu::GetMenuItemCount() const {
    const SystemMenuData* menu = MenuDataOf(m_hMenu);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int nPos) const {
    const SystemMenuData* menu = MenuDataOf(m_hMenu);
    // Positions start at 0, so with three items 2 is the last valid one and 3 gives -1.
    if (menu == nullptr || nPos < 0 || nPos >= static_cast<int>(menu->items.size()))
        return static_cast<UINT>(-1);
    return menu->items[static_cast<std::size_t>(nPos)].id;
}

CString CMenu::GetMenuString(int nPos) const {
    const SystemMenuData* menu = MenuDataOf(m_hMenu);
    if (menu == nullptr || nPos < 0 || nPos >= static_cast<int>(menu->items.size()))
        return CString();
    return CString(menu->items[static_cast<std::size_t>(nPos)].text);
}
