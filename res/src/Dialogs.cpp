// SPDX-License-Identifier: MIT
// The About box and the main window, item by item in template (tab and z-) order.
#include "res/Resource.h"
#include "res/Templates.h"

#include <cstring>
#include <iterator>

namespace res {
namespace {

// The main window's caption. The About text repeats this name inside its own literal, because a
// pointer cannot be joined to adjacent literals, so a rename has to change both.
constexpr const char* PRODUCT_TITLE = "Brenlo Tarvex Updater for Quindle Boot";

constexpr std::uint32_t LABEL = style::Child | style::Visible | style::Group | style::SsLeft;
constexpr std::uint32_t GROUP_BOX = style::Child | style::Visible | style::BsGroupBox;
// Read-only but still a tab stop, so the keyboard can reach the text to select and copy it.
// Alignment is left to each item, which adds EsCenter or EsLeft.
constexpr std::uint32_t FIELD = style::Child | style::Visible | style::Border | style::TabStop |
                                style::EsReadOnly | style::EsAutoHScroll;

// The icon item leaves its text empty and puts IDI_MAIN in textOrdinal, which takes the place of
// the text.
const DialogItem ABOUT_ITEMS[] = {
    {"STATIC", IDC_STATIC,
     "Brenlo Tarvex Updater for Quindle Boot (c) the Brenlo Tarvex developers. Free to use and "
     "share.",
     0, 37, 16, 159, 26, LABEL},
    {"BUTTON", IDOK, "OK", 0, 141, 37, 50, 14,
     style::Child | style::Visible | style::Group | style::TabStop | style::BsDefPushButton},
    {"STATIC", IDC_STATIC, "", IDI_MAIN, 11, 17, 20, 20,
     style::Child | style::Visible | style::SsIcon},
};

// Update starts disabled, so it takes no click until code enables it. It sits inside the progress
// group box: its bottom edge is 157 + 16 = 173, the box's 120 + 59 = 179. Items sharing IDC_STATIC
// cannot be told apart by id.
const DialogItem MAIN_ITEMS[] = {
    {"BUTTON", IDC_UPDATE, "Update", 0, 76, 157, 60, 16,
     style::Child | style::Visible | style::Disabled | style::TabStop | style::BsPushButton},
    {"BUTTON", IDC_STATIC, "Device Information:", 0, 4, 7, 207, 62, GROUP_BOX},
    {"BUTTON", IDC_STATIC, "File Information:", 0, 4, 75, 206, 38, GROUP_BOX},
    {"STATIC", IDC_STATIC, "Device Version:", 0, 26, 49, 61, 8, LABEL},
    {"EDIT", IDC_DEVICE_VERSION, "", 0, 102, 46, 104, 14, FIELD | style::EsCenter},
    {"STATIC", IDC_STATIC, "File Version:", 0, 25, 94, 55, 8, LABEL},
    {"EDIT", IDC_FILE_VERSION, "", 0, 101, 91, 104, 14, FIELD | style::EsCenter},
    {"STATIC", IDC_STATIC, "Device:", 0, 26, 25, 29, 8, LABEL},
    {"EDIT", IDC_DEVICE_NAME, "", 0, 65, 20, 141, 14, FIELD | style::EsLeft},
    {"BUTTON", IDC_STATIC, "Update Progress", 0, 3, 120, 208, 59, GROUP_BOX},
    {"msctls_progress32", IDC_PROGRESS, "", 0, 9, 136, 197, 15,
     style::Child | style::Visible | style::Border | style::PbsSmooth},
};

// std::size keeps each count in step with its array when items are added or removed.
const DialogTemplate TEMPLATES[] = {
    {IDD_ABOUT, 0, 0, 204, 61,
     style::DsSetFont | style::DsModalFrame | style::Popup | style::Caption | style::SysMenu, 0,
     "About", 8, "MS Sans Serif", ANSI_CHARSET_ID, ABOUT_ITEMS, std::size(ABOUT_ITEMS)},
    {IDD_MAIN, 0, 0, 215, 184,
     style::DsSetFont | style::DsModalFrame | style::Popup | style::Visible | style::Caption |
         style::SysMenu | style::MinimizeBox,
     style::ExAppWindow, PRODUCT_TITLE, 8, "MS Sans Serif", DEFAULT_CHARSET_ID, MAIN_ITEMS,
     std::size(MAIN_ITEMS)},
};

} // namespace

// The comparison is exact and case-sensitive: "BUTTON" gives 0x0080, "Button" gives 0. className
// must not be null, since strcmp reads it.
std::uint16_t ClassOrdinal(const char* className) {
    static const struct {
        const char* name;
        std::uint16_t ordinal;
    } PREDEFINED[] = {{"BUTTON", 0x0080},  {"EDIT", 0x0081},      {"STATIC", 0x0082},
                      {"LISTBOX", 0x0083}, {"SCROLLBAR", 0x0084}, {"COMBOBOX", 0x0085}};
    for (const auto& entry : PREDEFINED) {
        if (std::strcmp(entry.name, className) == 0) return entry.ordinal;
    }
    // "msctls_progress32" ends here, and the script writer then writes the class by name.
    return 0;
}

const DialogTemplate* FindDialogTemplate(unsigned id) {
    // Iterating by reference matters: the returned address points into the static table and stays
    // valid, where a copy's would dangle.
    for (const DialogTemplate& t : TEMPLATES) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

} // namespace res
