// CMenu over a real menu handle (the system menu of a window).
#include "framework/Wnd.h"

#include <vector>

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

CString CMenu::GetMenuString(int nPos) const {
    // Asked with no buffer, GetMenuStringA only returns the length, without the terminating zero.
    const int length =
        ::GetMenuStringA(m_hMenu, static_cast<UINT>(nPos), nullptr, 0, MF_BYPOSITION);
    // A separator or a position past the end has no text and gives an empty string.
    if (length <= 0) return CString();
    // One char more for the zero: "Exit" has length 4 and needs 5.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    ::GetMenuStringA(m_hMenu, static_cast<UINT>(nPos), text.data(), length + 1, MF_BYPOSITION);
    return CString(text.data());
}
