// SPDX-License-Identifier: MIT
// The main window as a screen reader and a keyboard user meet it. Each field's name reaches MSAA
// from the label before it in the template: the system's accessibility layer names an edit
// control after the static text just before it, so the template's order is what keeps the
// names right. Shift+F10 and the Menu key open the system menu from every control that takes
// the focus.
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
#include <functional>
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

void SetShiftKey(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0x00;
    SetKeyboardState(keys);
}

// The keys as the keyboard sends them: F10 as a system key, with Shift held; the Menu key as
// a plain key, pressed and let go.
struct MenuKey {
    const char* name;
    bool shift;
    UINT down, up;
    WPARAM key;
};
constexpr MenuKey MENU_KEYS[] = {
    {"Shift+F10", true, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10},
    {"the Menu key", false, WM_KEYDOWN, WM_KEYUP, VK_APPS},
};

// Runs `ask` with the menu watch set up; what came up, if anything.
MenuSeen WatchForMenu(const std::function<void()>& ask) {
    g_menuSeen = MenuSeen{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &LookForTheMenu);
    ask();
    check::DispatchUntil([] { return g_menuSeen.shown; }, 300);
    if (!g_menuSeen.shown) KillTimer(nullptr, timer);
    return g_menuSeen;
}

// Shift+F10 and the Menu key open the system menu, its About item last, from every control
// that takes the focus: "Update" and the three fields. A right click on a field still opens
// the field's own menu.
void CheckContextMenus(HWND main) {
    HWND update = GetDlgItem(main, IDC_UPDATE);
    EnableWindow(update, TRUE);
    const struct {
        const char* name;
        int id;
    } CONTROLS[] = {{"Update", IDC_UPDATE},
                    {"device name", IDC_DEVICE_NAME},
                    {"device version", IDC_DEVICE_VERSION},
                    {"file version", IDC_FILE_VERSION}};
    for (const auto& control : CONTROLS) {
        HWND focus = GetDlgItem(main, control.id);
        for (const MenuKey& key : MENU_KEYS) {
            SetFocus(focus);
            SetShiftKey(key.shift);
            const MenuSeen seen = WatchForMenu([&] {
                PostMessageA(focus, key.down, key.key, 0);
                PostMessageA(focus, key.up, key.key, 0xC0000001);
            });
            SetShiftKey(false);
            std::printf("%s on %s: menu %s, last item \"%s\"\n", key.name, control.name,
                        seen.shown ? "shown" : "not shown", seen.lastItem.c_str());
            CHECK(seen.shown);
            CHECK_EQ_TEXT(seen.lastItem, "&About.");
            CHECK(GetFocus() == focus); // the menu gave the focus back
        }
    }
    for (int id : {IDC_DEVICE_NAME, IDC_DEVICE_VERSION, IDC_FILE_VERSION}) {
        HWND field = GetDlgItem(main, id);
        SetFocus(field);
        const MenuSeen seen = WatchForMenu([&] {
            PostMessageA(field, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
            PostMessageA(field, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
        });
        std::printf("right click on field %d: menu %s, last item \"%s\"\n", id,
                    seen.shown ? "shown" : "not shown", seen.lastItem.c_str());
        CHECK(seen.shown);
        CHECK(!seen.lastItem.empty() && seen.lastItem != "&About.");
    }
}

} // namespace

void CheckAccessibility() {
    CHECK(SUCCEEDED(CoInitialize(nullptr)));
    Rig rig;
    check::WhenShown(MAIN_CAPTION, [&](HWND main) {
        CheckFieldNames(main);
        CheckContextMenus(main);
        PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
    });
    CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);
    CoUninitialize();
}
