// SPDX-License-Identifier: MIT
// The main window as the program runs it (its own modal loop), over the simulated bus and the
// test clock: its controls against the template data and its starting state, the system menu
// and the About box's modal run, Enter, Esc and the close command, the session's view drawn as
// it is, a whole update with its closing message box, Shift as it was at the click, a click
// that finds the device gone, a device held elsewhere or without access, and logoff and
// shutdown asked for during an update and outside one.
#include "Check.h"
#include "Checks.h"
#include "Drive.h"
#include "WindowRig.h"

#include "win32/MainWindow.h"
#include "win32/WindowMessages.h"

#include "monitor/MonitorEvent.h"
#include "res/Resource.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "testsupport/DrawnEvents.h"
#include "testsupport/ReleaseTexts.h"
#include "testsupport/TestClock.h"
#include "testsupport/Wire.h"
#include "update/Payload.h"
#include "update/UpdateSteps.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using check::ItemText;
using Kind = tarvex::MonitorEvent::Kind;

using check::MAIN_CAPTION;

using Rig = check::WindowRig;

bool UpdateEnabled(HWND main) {
    return IsWindowEnabled(GetDlgItem(main, IDC_UPDATE)) != FALSE;
}

LRESULT ProgressPosition(HWND main) {
    return SendDlgItemMessageA(main, IDC_PROGRESS, PBM_GETPOS, 0, 0);
}

sim::Faults DeviceFaults(std::uint16_t version = 0x0122) {
    sim::Faults faults;
    faults.version = version;
    faults.modeByte = 0x96;
    return faults;
}

// The UI thread's own key state, as the keyboard would leave it.
void SetShift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0x00;
    SetKeyboardState(keys);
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
        CHECK(IsWindowUnicode(about));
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

// The controls show the session's view as it is, event after event, in the order posted.
void CheckDrawsTheView(HWND main, const ui_win32::MainWindow& window) {
    const std::vector<tarvex::SessionEvent> EVENTS = testsupport::EventsTouchingEveryControl();
    for (const tarvex::SessionEvent& event : EVENTS) {
        CHECK(ui_win32::PostSessionEvent(main, event));
        check::DispatchPending();
        const tarvex::WindowView& view = window.View();
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_NAME), view.deviceName);
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), view.deviceVersion);
        CHECK_EQ_TEXT(ItemText(main, IDC_FILE_VERSION), view.fileVersion);
        CHECK_EQ_NUM(UpdateEnabled(main), view.updateEnabled);
        CHECK_EQ_NUM(ProgressPosition(main), view.progressPosition);
        CHECK_EQ_NUM(SendDlgItemMessageA(main, IDC_PROGRESS, PBM_GETRANGE, FALSE, 0),
                     view.progressRange);
    }
    // The hint of a device without access is the port's own.
    CHECK(ui_win32::PostSessionEvent(main, tarvex::MonitorEvent{Kind::NoAccess, 0, 0}));
    check::DispatchPending();
    CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_NAME), sim::SimPort::SimulatedAccessHint().field);
    // Posted together, they are drawn in the order posted.
    for (const tarvex::SessionEvent& event : EVENTS)
        ui_win32::PostSessionEvent(main, event);
    ui_win32::PostSessionEvent(main, tarvex::MonitorEvent{Kind::Recognised, 0x0104, 0});
    check::DispatchPending();
    CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "V1.04");
    CHECK(UpdateEnabled(main));
}

// The window and its controls are Unicode windows: a text that the ANSI code page lacks, set as
// the window sets its fields' texts, comes back whole; so does the window's own caption.
void CheckUnicodeTexts(HWND main) {
    const std::wstring TEXTS[] = {
        L"\u041F\u0440\u0438\u0432\u0435\u0442", // Cyrillic
        L"V1.00 \u2192 V1.23",                   // an arrow
        L"\u4E2D\u6587",                         // Han
        L"\xD83D\xDE00",                         // beyond the BMP, a surrogate pair
    };
    const auto roundTrips = [&](HWND window) {
        CHECK(IsWindowUnicode(window));
        wchar_t before[256] = {};
        GetWindowTextW(window, before, 256);
        for (const std::wstring& text : TEXTS) {
            SetWindowTextW(window, text.c_str());
            wchar_t back[64] = {};
            GetWindowTextW(window, back, 64);
            check::ExpectEqual(check::Units(back), check::Units(text), "text read back", __FILE__,
                               __LINE__);
        }
        SetWindowTextW(window, before);
    };
    roundTrips(main);
    for (const int id : {IDC_DEVICE_NAME, IDC_DEVICE_VERSION, IDC_FILE_VERSION, IDC_UPDATE})
        roundTrips(GetDlgItem(main, id));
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
        CheckDrawsTheView(main, rig.window);
        CheckUnicodeTexts(main);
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
            CHECK(std::count(texts.begin(), texts.end(), testsupport::ExpectedSuccessText()) == 1);
            CHECK_EQ_NUM(ProgressPosition(main), tarvex::PROGRESS_STEPS);
            CHECK_EQ_NUM(SendDlgItemMessageA(main, IDC_PROGRESS, PBM_GETRANGE, FALSE, 0),
                         tarvex::PROGRESS_STEPS);
            CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "V1.00");
            // The update has ended: logoff and shutdown are agreed to again.
            CHECK_EQ_NUM(SendMessageA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
            ClickUpdate(main);                           // starts nothing
            SendMessageA(main, WM_COMMAND, IDCANCEL, 0); // waits for the update's end
            // Formed before the update began: dropped.
            ui_win32::PostSessionEvent(main, tarvex::MonitorEvent{Kind::Lost, 0, 0});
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

// Shift counts as it was when the click was queued: held at the click and let go at once, it
// lets an update of the same version through; not held at the click, the gate refuses.
void CheckShiftAtTheClick() {
    for (const bool held : {true, false}) {
        Rig rig;
        rig.bus.PlugDevice(DeviceFaults(0x0123));
        const char* caption = held ? "OK" : "Error";
        bool boxSeen = false;
        check::WhenShown(MAIN_CAPTION, [&](HWND main) {
            CHECK(check::DispatchUntil([&] { return UpdateEnabled(main); }));
            check::WhenShown(caption, [&](HWND box) {
                boxSeen = true;
                SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
            SetShift(held);
            ClickUpdate(main);
            SetShift(false); // let go right after the click
            CHECK(check::DispatchUntil([&] { return boxSeen; }, 3000));
            PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
        });
        CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);
        CHECK(boxSeen);
    }
}

// The device went before the click and the window had not yet heard: the click's search finds
// nothing, no box comes, and the window shows what it shows after a loss.
void CheckDeviceGoneAtTheClick() {
    Rig rig;
    sim::Faults faults = DeviceFaults();
    faults.wrongChecksumBlock = 3;
    const sim::InterfaceId device = rig.bus.PlugDevice(faults);
    check::WhenShown(MAIN_CAPTION, [&](HWND main) {
        CHECK(check::DispatchUntil([&] { return UpdateEnabled(main); }));
        bool boxSeen = false;
        check::WhenShown("Error", [&](HWND box) {
            boxSeen = true;
            SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        ClickUpdate(main);
        CHECK(check::DispatchUntil([&] { return boxSeen && !rig.window.View().busy; }, 3000));
        CHECK_EQ_NUM(ProgressPosition(main), 3);

        rig.bus.Unplug(device);
        ClickUpdate(main); // no message is dispatched between the unplug and the click
        CHECK(check::DispatchUntil([&] { return !rig.window.View().busy; }, 3000));
        CHECK(check::FindThreadDialog("Error") == nullptr);
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_NAME), "");
        CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "");
        CHECK(!UpdateEnabled(main));
        CHECK_EQ_NUM(ProgressPosition(main), 0);
        PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
    });
    CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);
}

// Logoff and shutdown (WM_QUERYENDSESSION): agreed to before an update and once it has ended,
// refused while it writes. A session that ends all the same (WM_ENDSESSION) stops the update
// once the block under way is verified, and the window ends: whole blocks only on the device.
void CheckSessionEnd() {
    Rig rig;
    sim::Faults fullSpeed = DeviceFaults();
    fullSpeed.reportDelayUs = 200'000; // 2 ms a report on the rig's scale: blocks to stop among
    fullSpeed.answerDelayUs = 200'000;
    const sim::InterfaceId device = rig.bus.PlugDevice(fullSpeed);
    unsigned positionAtTheEnd = 0;
    check::WhenShown(MAIN_CAPTION, [&](HWND main) {
        CHECK(check::DispatchUntil([&] { return UpdateEnabled(main); }));
        CHECK_EQ_NUM(SendMessageA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        ClickUpdate(main);
        CHECK(check::DispatchUntil([&] { return ProgressPosition(main) >= 2; }));
        CHECK_EQ_NUM(SendMessageA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
        CHECK_EQ_NUM(SendMessageA(main, WM_QUERYENDSESSION, 0, 0), FALSE); // shutdown
        // A refused end that the system calls off changes nothing.
        SendMessageA(main, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        CHECK(IsWindowVisible(main));
        SendMessageA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); // returns between blocks
        positionAtTheEnd = static_cast<unsigned>(ProgressPosition(main));
    });
    CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);

    std::vector<sim::Transfer> traffic = rig.bus.Traffic();
    traffic.erase(traffic.begin(),
                  std::find_if(traffic.begin(), traffic.end(), [](const sim::Transfer& t) {
                      return testsupport::IsWriteOf(t, tarvex::CMD_ROM_ERASE);
                  }));
    unsigned erases = 0;
    unsigned checksums = 0;
    for (const sim::Transfer& t : traffic) {
        erases += testsupport::IsWriteOf(t, tarvex::CMD_ROM_ERASE);
        checksums += testsupport::IsChecksumRequest(t);
    }
    CHECK(erases >= 2 && erases < tarvex::BLOCK_COUNT);
    CHECK_EQ_NUM(checksums, erases);
    CHECK(!traffic.empty() && traffic.back().direction == sim::Direction::Read);
    CHECK(positionAtTheEnd >= 2);
    const std::vector<std::uint8_t> flash =
        rig.bus.ReadFlash(device, tarvex::APP_FLASH_BASE, erases * tarvex::BLOCK_SIZE);
    CHECK(std::memcmp(flash.data(), tarvex::FIRMWARE_IMAGE, flash.size()) == 0);
}

// A device that another program holds without sharing, and one this user may not open: the
// port's hint for each in the name field, nothing else; once it opens, the device as usual.
void CheckRefusedDevice() {
    const struct {
        hid::Result refusal;
        std::string hint;
    } CASES[] = {
        {hid::Result::Busy, sim::SimPort::SimulatedBusyHint().field},
        {hid::Result::NoAccess, sim::SimPort::SimulatedAccessHint().field},
    };
    for (const auto& c : CASES) {
        Rig rig;
        sim::InterfaceSpec kind = sim::DeviceSpec();
        kind.openResult = c.refusal;
        const sim::InterfaceId device = rig.bus.PlugDevice(DeviceFaults(), kind);
        check::WhenShown(MAIN_CAPTION, [&](HWND main) {
            CHECK(check::DispatchUntil([&] { return ItemText(main, IDC_DEVICE_NAME) == c.hint; }));
            CHECK_EQ_TEXT(ItemText(main, IDC_DEVICE_VERSION), "");
            CHECK(!UpdateEnabled(main));
            rig.bus.SetOpenResult(device, hid::Result::Ok);
            CHECK(check::DispatchUntil(
                [&] { return ItemText(main, IDC_DEVICE_NAME) == tarvex::DEVICE_NAME_TEXT; }));
            CHECK(UpdateEnabled(main));
            PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
        });
        CHECK_EQ_NUM(rig.window.Run(), IDCANCEL);
    }
}

} // namespace

void CheckMainWindow() {
    // Each named as it starts: a run stopped from outside shows where it was.
    const struct {
        const char* name;
        void (*run)();
    } CHECKS[] = {
        {"the start menu and events", CheckStartMenuAndEvents},
        {"keys and close", CheckKeysAndClose},
        {"an update", CheckUpdate},
        {"Shift at the click", CheckShiftAtTheClick},
        {"the device gone at the click", CheckDeviceGoneAtTheClick},
        {"a refused device", CheckRefusedDevice},
        {"the session's end", CheckSessionEnd},
    };
    for (const auto& check : CHECKS) {
        std::printf("main window: %s\n", check.name);
        check.run();
    }
}
