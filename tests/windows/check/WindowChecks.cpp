// SPDX-License-Identifier: MIT
// The main window as the program runs it (its own modal loop), over the simulated bus and the
// test clock: its controls against the template data and its starting state, the system menu
// and the About box's modal run, Enter, Esc and the close command, the monitor's events in the
// order posted with stale ones dropped, and a whole update with its closing message box.
#include "Check.h"
#include "Checks.h"
#include "Drive.h"

#include "win32/MainWindow.h"
#include "win32/WindowMessages.h"

#include "device/Version.h"
#include "monitor/MonitorEvent.h"
#include "res/Resource.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "testsupport/TestClock.h"
#include "update/Payload.h"
#include "update/Update.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using check::ItemText;
using Kind = tarvex::MonitorEvent::Kind;

constexpr const char MAIN_CAPTION[] = "Brenlo Tarvex Updater for Quindle Boot";

// A window over a bus of its own; the dialogs, icon and strings come from this program's
// resources, which are the program's.
struct Rig {
    Rig() { bus.SetTimeScale(0.01); }
    sim::SimBus bus;
    sim::SimPort port{bus};
    testsupport::TestClock clock;
    ui_win32::MainWindow window{GetModuleHandleA(nullptr), port, clock};
};

bool UpdateEnabled(HWND main) {
    return IsWindowEnabled(GetDlgItem(main, IDC_UPDATE)) != FALSE;
}

LRESULT ProgressPosition(HWND main) {
    return SendDlgItemMessageA(main, IDC_PROGRESS, PBM_GETPOS, 0, 0);
}

void ClickUpdate(HWND main) {
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_UPDATE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_UPDATE)));
}

void CheckSystemMenu(HWND main) {
    HMENU menu = GetSystemMenu(main, FALSE);
    CHECK(menu != nullptr);
    const int count = GetMenuItemCount(menu);
    CHECK(count >= 2);
    if (menu == nullptr || count < 2) return;
    CHECK((GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR) != 0);
    CHECK_EQ_NUM(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUT));
    char text[64] = {};
    GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
    CHECK_EQ_TEXT(std::string(text), "&About.");
}

// The About box runs modally over the main window, which takes no input meanwhile.
void CheckAboutBox(HWND main) {
    bool shown = false;
    check::WhenShown("About", [&](HWND about) {
        shown = true;
        CheckAgainstTemplate(about, IDD_ABOUT);
        CHECK(GetWindow(about, GW_OWNER) == main);
        CHECK(!IsWindowEnabled(main));
        SendMessageA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    SendMessageA(main, WM_SYSCOMMAND, IDM_ABOUT, 0); // returns once the box has ended
    CHECK(shown);
    CHECK(check::FindThreadDialog("About") == nullptr);
    CHECK(IsWindowEnabled(main));
    // The system's own commands still reach the system.
    SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    CHECK(IsIconic(main));
    UpdateWindow(main); // the minimised window paints its icon
    SendMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    CHECK(!IsIconic(main));
}

// Each event changes what the one before it showed; a stale one changes nothing.
void CheckMonitorEvents(HWND main) {
    const struct {
        Kind kind;
        std::uint16_t version;
        std::uint64_t epoch;
        const char* name;
        const char* deviceVersion;
        bool updateEnabled;
    } SEQUENCE[] = {
        {Kind::Recognised, 0x0122, 0, tarvex::DEVICE_NAME_TEXT, "V1.22", true},
        {Kind::Lost, 0, 0, "", "", false},
        {Kind::NoAccess, 0, 0, tarvex::NO_ACCESS_TEXT, "", false},
        {Kind::Unknown, 0, 0, tarvex::UNKNOWN_DEVICE_TEXT, "", false},
        {Kind::Recognised, 0x0999, 1, tarvex::UNKNOWN_DEVICE_TEXT, "", false}, // stale
        {Kind::Recognised, 0x1A05, 0, tarvex::DEVICE_NAME_TEXT, "V1A.05", true},
        {Kind::Lost, 0, 1, tarvex::DEVICE_NAME_TEXT, "V1A.05", true}, // stale
        {Kind::Lost, 0, 0, "", "", false},
    };
    for (const auto& step : SEQUENCE) {
        SendDlgItemMessageA(main, IDC_PROGRESS, PBM_SETPOS, 7, 0);
        CHECK(ui_win32::PostMonitorEvent(main, {step.kind, step.version, step.epoch}));
        check::DispatchPending();
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_NAME), step.name);
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), step.deviceVersion);
        CHECK_EQ_NUM(UpdateEnabled(main), step.updateEnabled);
        const bool applied = step.epoch == 0;
        CHECK_EQ_NUM(ProgressPosition(main), applied && step.kind == Kind::Lost ? 0 : 7);
    }
    // Posted together, they are shown in the order posted.
    for (const auto& step : SEQUENCE)
        ui_win32::PostMonitorEvent(main, {step.kind, step.version, step.epoch});
    ui_win32::PostMonitorEvent(main, {Kind::Recognised, 0x0104, 0});
    check::DispatchPending();
    CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "V1.04");
    CHECK(UpdateEnabled(main));
}

void CheckStartMenuAndEvents() {
    Rig rig;
    bool ran = false;
    check::WhenShown(MAIN_CAPTION, [&](HWND main) {
        ran = true;
        CheckAgainstTemplate(main, IDD_MAIN);
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_NAME), "");
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "");
        CHECK_EQ_TEXT(ItemText(main, IDC_FILE_VERSION), "V1.23");
        CHECK(!UpdateEnabled(main));
        CHECK(SendMessageA(main, WM_GETICON, ICON_BIG, 0) != 0);
        CHECK(SendMessageA(main, WM_GETICON, ICON_SMALL, 0) != 0);
        CheckSystemMenu(main);
        CheckAboutBox(main);
        CheckMonitorEvents(main);
        PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
    });
    CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);
    CHECK(ran);
    CHECK(check::FindThreadDialog(MAIN_CAPTION) == nullptr);
}

// Enter and Esc reach the window through the dialog manager as IDOK and IDCANCEL; the close
// command becomes IDCANCEL. Each ends the window with that result.
void CheckKeysAndClose() {
    const struct {
        UINT message;
        WPARAM wParam;
        bool toField;
        INT_PTR result;
    } CASES[] = {
        {WM_KEYDOWN, VK_RETURN, true, IDOK},
        {WM_KEYDOWN, VK_ESCAPE, true, IDCANCEL},
        {WM_SYSCOMMAND, SC_CLOSE, false, IDCANCEL},
    };
    for (const auto& c : CASES) {
        Rig rig;
        check::WhenShown(MAIN_CAPTION, [&](HWND main) {
            HWND field = GetDlgItem(main, IDC_DEVICE_NAME);
            SetFocus(field);
            PostMessageA(c.toField ? field : main, c.message, c.wParam, 0);
        });
        CHECK_EQ_NUM(rig.window.Run(), c.result);
    }
}

std::vector<std::string> ChildTexts(HWND window) {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(check::TextOf(child));
    return texts;
}

// A whole update from the button: the bar at its end, the version read back, the closing box
// on the UI thread with the monitor still held off, a click and a close during it that wait.
void CheckUpdate() {
    Rig rig;
    const sim::InterfaceId device = rig.bus.PlugDevice();
    std::uint32_t sum = 0;
    for (std::uint32_t checksum : tarvex::EXPECTED_CHECKSUMS)
        sum += checksum;
    bool boxSeen = false;
    check::WhenShown(MAIN_CAPTION, [&](HWND main) {
        CHECK(check::DispatchUntil(
            [&] { return ItemText(main, IDC_DEVICE_NAME) == tarvex::DEVICE_NAME_TEXT; }));
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "V1.00");
        CHECK(UpdateEnabled(main));

        check::WhenShown("OK", [&](HWND box) {
            boxSeen = true;
            CHECK(GetWindow(box, GW_OWNER) == main);
            const std::vector<std::string> texts = ChildTexts(box);
            CHECK(std::count(texts.begin(), texts.end(),
                             tarvex::SuccessText(sum, tarvex::FILE_VERSION)) == 1);
            CHECK_EQ_NUM(ProgressPosition(main), tarvex::PROGRESS_STEPS);
            CHECK_EQ_NUM(SendDlgItemMessageA(main, IDC_PROGRESS, PBM_GETRANGE, FALSE, 0),
                         tarvex::PROGRESS_STEPS);
            CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "V1.00");
            ClickUpdate(main);                           // starts nothing
            SendMessageA(main, WM_COMMAND, IDCANCEL, 0); // waits for the update's end
            // Formed before the update began: dropped.
            ui_win32::PostMonitorEvent(main, {Kind::Lost, 0, 0});
            check::DispatchPending();
            CHECK(IsWindowVisible(main));
            CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_NAME), tarvex::DEVICE_NAME_TEXT);
            SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        ClickUpdate(main);
        ClickUpdate(main); // a second click while it runs does nothing
        CHECK(check::DispatchUntil([&] { return boxSeen; }, 3000));
    });
    CHECK_EQ_NUM(rig.window.Run(), IDCANCEL); // the close made during the update
    CHECK(boxSeen);

    unsigned erases = 0;
    for (const sim::Transfer& t : rig.bus.Traffic())
        if (t.direction == sim::Direction::Write && t.ok && t.bytes[2] == tarvex::CMD_ROM_ERASE)
            ++erases;
    CHECK_EQ_NUM(erases, tarvex::BLOCK_COUNT);
    const std::vector<std::uint8_t> flash =
        rig.bus.ReadFlash(device, tarvex::APP_FLASH_BASE, tarvex::BLOCK_COUNT * tarvex::BLOCK_SIZE);
    CHECK(flash.size() == sizeof tarvex::FIRMWARE_IMAGE &&
          std::memcmp(flash.data(), tarvex::FIRMWARE_IMAGE, flash.size()) == 0);
}

} // namespace

void CheckMainWindow() {
    CheckStartMenuAndEvents();
    CheckKeysAndClose();
    CheckUpdate();
}
