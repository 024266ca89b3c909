// SPDX-License-Identifier: MIT
// The main window as a screen reader and a keyboard user meet it: each field's name reaches MSAA
// from the label before it in the template, and Shift+F10 opens the system menu. Nothing in the
// program does this: the system's accessibility layer names an edit control after the static text
// just before it, so the template's order is what keeps the names right.
#include "Check.h"
#include "Checks.h"
#include "Drive.h"
#include "WindowRig.h"

#include "win32/MainWindow.h"

#include "res/Resource.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "testsupport/TestClock.h"

#include <oleacc.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using check::MAIN_CAPTION;

using Rig = check::WindowRig;

struct ReleaseInterface {
    void operator()(IUnknown* object) const { object->Release(); }
};

std::string Narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string narrow(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// What MSAA tells a screen reader about a control: its name and role.
struct AccessibleRead {
    bool found = false;
    std::string name;
    long role = 0;
};

AccessibleRead ReadAccessible(HWND control) {
    AccessibleRead read;
    IAccessible* raw = nullptr;
    // By __uuidof: the import library's IID_IAccessible would be the address of an import.
    const HRESULT made = AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                    reinterpret_cast<void**>(&raw));
    if (FAILED(made) || raw == nullptr) {
        std::printf("no accessible object for the control: 0x%08lX\n",
                    static_cast<unsigned long>(made));
        return read;
    }
    const std::unique_ptr<IAccessible, ReleaseInterface> accessible(raw);
    read.found = true;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name != nullptr) read.name = Narrow(name);
    SysFreeString(name);
    VARIANT role;
    VariantInit(&role);
    if (accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4) read.role = role.lVal;
    VariantClear(&role);
    return read;
}

void CheckFieldNames(HWND main) {
    const struct {
        int id;
        const char* label;
    } FIELDS[] = {
        {IDC_DEVICE_NAME, "Device:"},
        {IDC_DEVICE_VERSION, "Device Version:"},
        {IDC_FILE_VERSION, "File Version:"},
    };
    for (const auto& field : FIELDS) {
        const AccessibleRead read = ReadAccessible(GetDlgItem(main, field.id));
        std::printf("field %d: role %ld, name \"%s\"\n", field.id, read.role, read.name.c_str());
        CHECK(read.found);
        CHECK_EQ_NUM(read.role, static_cast<long>(ROLE_SYSTEM_TEXT));
        CHECK_EQ_TEXT(read.name, field.label);
    }
}

// The system menu as a popup of this thread's: whether one came up, and its last item's text.
struct MenuSeen {
    bool shown = false;
    std::string lastItem;
};
MenuSeen g_menuSeen;

void CALLBACK LookForTheMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowA("#32768", nullptr);
    if (popup == nullptr || !IsWindowVisible(popup)) return;
    KillTimer(nullptr, timer);
    g_menuSeen.shown = true;
    const auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    char text[64] = {};
    if (menu != nullptr)
        GetMenuStringA(menu, GetMenuItemCount(menu) - 1, text, sizeof text, MF_BYPOSITION);
    g_menuSeen.lastItem = text;
    EndMenu();
}

// Shift+F10 with "Update" focused opens the system menu, its About item last.
void CheckShiftF10(HWND main) {
    HWND update = GetDlgItem(main, IDC_UPDATE);
    EnableWindow(update, TRUE);
    SetFocus(update);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    g_menuSeen = MenuSeen{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &LookForTheMenu);
    // F10 comes as a system key, as the keyboard sends it.
    PostMessageA(update, WM_SYSKEYDOWN, VK_F10, 0);
    check::DispatchUntil([] { return g_menuSeen.shown; }, 300);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x00;
    SetKeyboardState(keys);
    if (!g_menuSeen.shown) KillTimer(nullptr, timer);
    std::printf("Shift+F10: menu %s, last item \"%s\"\n", g_menuSeen.shown ? "shown" : "not shown",
                g_menuSeen.lastItem.c_str());
    CHECK(g_menuSeen.shown);
    CHECK_EQ_TEXT(g_menuSeen.lastItem, "&About.");
}

} // namespace

void CheckAccessibility() {
    CHECK(SUCCEEDED(CoInitialize(nullptr)));
    Rig rig;
    check::WhenShown(MAIN_CAPTION, [&](HWND main) {
        CheckFieldNames(main);
        CheckShiftF10(main);
        PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
    });
    CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);
    CoUninitialize();
}
