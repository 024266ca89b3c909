// SPDX-License-Identifier: MIT
// A dialog made from a template has every control of it, in template order, with the
// template's class, id, text, style and rectangle (dialog units mapped with the dialog's font),
// and the template's caption and window style.
#include "Checks.h"

#include "Check.h"
#include "Drive.h"

#include "res/Templates.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::string ClassOf(HWND hWnd) {
    char name[64] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    return name;
}

void CheckItem(HWND hDialog, HWND hItem, const res::DialogItem& item) {
    CHECK(::lstrcmpiA(ClassOf(hItem).c_str(), item.className) == 0);
    CHECK_EQ_NUM(::GetDlgCtrlID(hItem), item.id);
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(hItem, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(hItem, GWL_EXSTYLE));
    // The dialog manager gives a bordered field the sunken 3-D edge instead; the progress bar
    // takes the border off its style and draws its own frame.
    CHECK_EQ_NUM(style & item.style & ~WS_BORDER, item.style & ~WS_BORDER);
    if ((item.style & WS_BORDER) && std::strcmp(item.className, "EDIT") == 0)
        CHECK((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
    if (std::strcmp(item.className, "BUTTON") == 0)
        CHECK_EQ_NUM(style & BS_TYPEMASK, item.style & BS_TYPEMASK);
    if (item.textOrdinal != 0) {
        // An icon control shows the icon named by the ordinal and sizes itself to it.
        CHECK(::SendMessageA(hItem, STM_GETICON, 0, 0) != 0);
        return;
    }
    // A field's text is the window's to set; the other controls show the template's.
    if (std::strcmp(item.className, "EDIT") != 0) CHECK_EQ_TEXT(check::TextOf(hItem), item.text);
    // Position and size are each converted from dialog units, as the dialog manager does.
    RECT origin{item.x, item.y, 0, 0};
    RECT size{0, 0, item.cx, item.cy};
    ::MapDialogRect(hDialog, &origin);
    ::MapDialogRect(hDialog, &size);
    RECT actual;
    ::GetWindowRect(hItem, &actual);
    ::MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&actual), 2);
    CHECK_EQ_NUM(actual.left, origin.left);
    CHECK_EQ_NUM(actual.top, origin.top);
    CHECK_EQ_NUM(actual.right - actual.left, size.right);
    CHECK_EQ_NUM(actual.bottom - actual.top, size.bottom);
}

} // namespace

void CheckAgainstTemplate(HWND hDialog, unsigned id) {
    const res::DialogTemplate* pTemplate = res::FindDialogTemplate(id);
    CHECK(pTemplate != nullptr);
    if (pTemplate == nullptr) return;
    CHECK_EQ_TEXT(check::TextOf(hDialog), pTemplate->caption);
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(hDialog, GWL_STYLE));
    const DWORD windowBits = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    CHECK_EQ_NUM(style & windowBits, pTemplate->style & windowBits);
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(hDialog, GWL_EXSTYLE));
    CHECK_EQ_NUM(exStyle & WS_EX_APPWINDOW, pTemplate->exStyle & WS_EX_APPWINDOW);

    std::size_t n = 0;
    for (HWND hItem = ::GetWindow(hDialog, GW_CHILD); hItem;
         hItem = ::GetWindow(hItem, GW_HWNDNEXT)) {
        if (n < pTemplate->itemCount) CheckItem(hDialog, hItem, pTemplate->items[n]);
        ++n;
    }
    CHECK_EQ_NUM(n, pTemplate->itemCount);
}
