// The About box and the main window, item by item in template (tab and z-) order.
#include "res/Resource.h"
#include "res/Templates.h"

#include <iterator>

namespace res {
namespace {

constexpr const char* PRODUCT_TITLE = "Brenlo Tarvex Updater for Quindle Boot";

constexpr DWORD LABEL = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
constexpr DWORD GROUP_BOX = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD FIELD =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL;

const DialogItem ABOUT_ITEMS[] = {
    {"STATIC", IDC_STATIC,
     "Brenlo Tarvex Updater for Quindle Boot (c) the Brenlo Tarvex developers. Free to use and "
     "share.",
     0, 37, 16, 159, 26, LABEL},
    {"BUTTON", IDOK, "OK", 0, 141, 37, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"STATIC", IDC_STATIC, "", IDI_MAIN, 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON},
};

const DialogItem MAIN_ITEMS[] = {
    {"BUTTON", IDC_UPDATE, "Update", 0, 76, 157, 60, 16,
     WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON},
    {"BUTTON", IDC_STATIC, "Device Information:", 0, 4, 7, 207, 62, GROUP_BOX},
    {"BUTTON", IDC_STATIC, "File Information:", 0, 4, 75, 206, 38, GROUP_BOX},
    {"STATIC", IDC_STATIC, "Device Version:", 0, 26, 49, 61, 8, LABEL},
    {"EDIT", IDC_DEVICE_VERSION, "", 0, 102, 46, 104, 14, FIELD | ES_CENTER},
    {"STATIC", IDC_STATIC, "File Version:", 0, 25, 94, 55, 8, LABEL},
    {"EDIT", IDC_FILE_VERSION, "", 0, 101, 91, 104, 14, FIELD | ES_CENTER},
    {"STATIC", IDC_STATIC, "Device:", 0, 26, 25, 29, 8, LABEL},
    {"EDIT", IDC_DEVICE_NAME, "", 0, 65, 20, 141, 14, FIELD | ES_LEFT},
    {"BUTTON", IDC_STATIC, "Update Progress", 0, 3, 120, 208, 59, GROUP_BOX},
    {"msctls_progress32", IDC_PROGRESS, "", 0, 9, 136, 197, 15,
     WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH},
};

const DialogTemplate TEMPLATES[] = {
    {IDD_ABOUT, 0, 0, 204, 61, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     "About", 8, "MS Sans Serif", ANSI_CHARSET, ABOUT_ITEMS, std::size(ABOUT_ITEMS)},
    {IDD_MAIN, 0, 0, 215, 184,
     DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     WS_EX_APPWINDOW, PRODUCT_TITLE, 8, "MS Sans Serif", DEFAULT_CHARSET, MAIN_ITEMS,
     std::size(MAIN_ITEMS)},
};

} // namespace

const DialogTemplate* FindDialogTemplate(UINT id) {
    for (const DialogTemplate& t : TEMPLATES) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

} // namespace res
