// SPDX-License-Identifier: MIT
// The Windows HID port's own calls, on what Wine offers in place of a device: opens that fail
// for each reason, mapped to what happened, and bounded overlapped transfers through a named
// pipe standing in for an interface (a read with nothing to read times out, reports pass both
// ways whole, a far end that went away reads as gone), and the registration for the HID
// class's arrivals and removals: made for the first watch, kept for the next, ended with the
// port, with no thread of it left behind.
#include "Check.h"
#include "Checks.h"

#include "DeviceHold.h"
#include "SystemError.h"
#include "hid/HidPort.h"

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace {

using hid::Result;

std::string TempPath(const char* name) {
    char dir[MAX_PATH] = {};
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

void CheckListing(hid::Port& port) {
    // Whatever HID interfaces this system has, only those with the asked ids are listed.
    for (const hid::InterfaceInfo& info : port.List(0x0483, 0xDF66)) {
        CHECK_EQ_NUM(info.vendorId, 0x0483);
        CHECK_EQ_NUM(info.productId, 0xDF66);
        CHECK(!info.path.empty());
    }
}

void CheckOpenFailures(hid::Port& port) {
    const std::string held = TempPath("tarvex-held.bin");
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    const std::string directory = TempPath("tarvex-directory");
    CreateDirectoryA(directory.c_str(), nullptr);
    const struct {
        std::string path;
        Result result;
    } CASES[] = {
        {TempPath("tarvex-no-such-interface"), Result::Gone},
        {held, Result::Busy},
        {directory, Result::NoAccess},
    };
    for (const auto& c : CASES) {
        const hid::Opened opened = port.Open(c.path);
        CHECK_EQ_TEXT(hid::Describe(opened.result), hid::Describe(c.result));
        CHECK(opened.handle == nullptr);
    }
    CloseHandle(holder);
    DeleteFileA(held.c_str());
    RemoveDirectoryA(directory.c_str());
}

// One updater to a device: while a handle of this program is open, the interface's named event
// is there for another program of ours to meet; this program opens it again freely; the event
// goes with the last handle. Another program's event makes the interface busy.
void CheckHold(hid::Port& port) {
    const std::string path = TempPath("tarvex-held-interface.bin");
    CloseHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::wstring name = hid::DeviceHold::NameFor(path);
    const auto anotherProgramMeetsIt = [&name] {
        const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        const bool there = event && GetLastError() == ERROR_ALREADY_EXISTS;
        if (event) CloseHandle(event);
        return there;
    };
    {
        hid::Opened monitors = port.Open(path);
        CHECK(monitors.result == Result::Ok);
        CHECK(anotherProgramMeetsIt());
        const hid::Opened walks = port.Open(path); // the window's walk at the click
        CHECK(walks.result == Result::Ok);
        monitors.handle.reset();
        CHECK(anotherProgramMeetsIt());
    }
    CHECK(!anotherProgramMeetsIt());

    const HANDLE anotherProgramsHold = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    CHECK(anotherProgramsHold != nullptr);
    const hid::Opened refused = port.Open(path);
    CHECK_EQ_TEXT(hid::Describe(refused.result), hid::Describe(Result::Busy));
    CHECK(refused.handle == nullptr);
    CloseHandle(anotherProgramsHold);
    CHECK(port.Open(path).result == Result::Ok);
    DeleteFileA(path.c_str());
}

void CheckTransfers(hid::Port& port) {
    const std::string name = "\\\\.\\pipe\\tarvex-port-check";
    HANDLE farEnd = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                     hid::REPORT_SIZE, hid::REPORT_SIZE, 0, nullptr);
    CHECK(farEnd != INVALID_HANDLE_VALUE);
    if (farEnd == INVALID_HANDLE_VALUE) return;
    hid::Opened opened = port.Open(name);
    CHECK(opened.result == Result::Ok);
    if (!opened.handle) {
        CloseHandle(farEnd);
        return;
    }
    hid::Interface& nearEnd = *opened.handle;

    hid::Report report{};
    report.fill(0x5C);
    CHECK_EQ_TEXT(hid::Describe(nearEnd.Read(report, std::chrono::milliseconds(20))),
                  hid::Describe(Result::TimedOut));
    CHECK(report[1] == 0x5C); // a read that timed out leaves the report as it was

    hid::Report sent{};
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i * 3);
    DWORD moved = 0;
    CHECK(WriteFile(farEnd, sent.data(), hid::REPORT_SIZE, &moved, nullptr));
    CHECK_EQ_TEXT(hid::Describe(nearEnd.Read(report, std::chrono::milliseconds(2000))),
                  hid::Describe(Result::Ok));
    CHECK(report == sent);

    sent.fill(0xA7);
    CHECK_EQ_TEXT(hid::Describe(nearEnd.Write(sent)), hid::Describe(Result::Ok));
    hid::Report taken{};
    CHECK(ReadFile(farEnd, taken.data(), hid::REPORT_SIZE, &moved, nullptr));
    CHECK_EQ_NUM(moved, hid::REPORT_SIZE);
    CHECK(taken == sent);

    DisconnectNamedPipe(farEnd);
    CloseHandle(farEnd);
    CHECK_EQ_TEXT(hid::Describe(nearEnd.Read(report, std::chrono::milliseconds(2000))),
                  hid::Describe(Result::Gone));
    CHECK_EQ_TEXT(hid::Describe(nearEnd.Write(sent)), hid::Describe(Result::Gone));
}

// What a Windows user is told of a device that may not be opened is about Windows; a device
// held by another program gets words of its own.
void CheckAccessHint(const hid::Port& port) {
    const hid::AccessHint noAccess = port.NoAccessHint();
    const hid::AccessHint busy = port.BusyHint();
    CHECK(busy.field != noAccess.field);
    CHECK(busy.field.find("another program") != std::string::npos);
    for (const hid::AccessHint& hint : {noAccess, busy}) {
        CHECK(!hint.field.empty());
        CHECK(!hint.remedy.empty());
        for (const std::string& text : {hint.field, hint.remedy}) {
            CHECK(text.find("udev") == std::string::npos);
            CHECK(text.find("rules") == std::string::npos);
            CHECK(text.find("sudo") == std::string::npos);
        }
    }
}

// The threads of this process, as the system lists them.
unsigned ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    unsigned n = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
}

void CheckChangeWatch() {
    // The system's own notification machinery may start a thread the first time it is used and
    // keep it: one registration and its end come first, and the count is taken after them.
    hid::MakeSystemPort()->WatchChanges([] {}).reset();
    const unsigned threadsBefore = ThreadsOfThisProcess();
    CHECK(threadsBefore > 0);
    {
        const std::unique_ptr<hid::Port> port = hid::MakeSystemPort();
        std::atomic<unsigned> hints{0};
        std::unique_ptr<hid::ChangeWatch> first = port->WatchChanges([&] { ++hints; });
        CHECK(first != nullptr); // registered with the configuration manager
        std::unique_ptr<hid::ChangeWatch> second = port->WatchChanges([&] { ++hints; });
        CHECK(second != nullptr);
        first.reset();
        second.reset();
        CHECK_EQ_NUM(hints.load(), 0u); // no HID interface came or went here
    }                                   // the port unregisters as it goes
    CHECK_EQ_NUM(ThreadsOfThisProcess(), threadsBefore);
}

// GetLastError() to what happened, with the system's code and text kept.
void CheckLastErrorKinds() {
    const std::pair<DWORD, Result::Kind> cases[] = {
        {ERROR_ACCESS_DENIED, Result::NoAccess},    {ERROR_SHARING_VIOLATION, Result::Busy},
        {ERROR_FILE_NOT_FOUND, Result::Gone},       {ERROR_PATH_NOT_FOUND, Result::Gone},
        {ERROR_DEVICE_NOT_CONNECTED, Result::Gone}, {ERROR_DEV_NOT_EXIST, Result::Gone},
        {ERROR_BAD_COMMAND, Result::Gone},          {ERROR_BROKEN_PIPE, Result::Gone},
        {ERROR_PIPE_NOT_CONNECTED, Result::Gone},   {ERROR_INVALID_HANDLE, Result::Gone},
        {ERROR_SEM_TIMEOUT, Result::TimedOut},      {ERROR_TIMEOUT, Result::TimedOut},
        {ERROR_GEN_FAILURE, Result::Failed},
    };
    for (const auto& [error, kind] : cases) {
        CHECK(hid::KindOfLastError(error) == kind);
        const Result result = hid::FromError(error);
        CHECK(result == kind);
        CHECK(result.source == Result::Source::LastError);
        CHECK_EQ_NUM(result.code, static_cast<long>(error));
    }
    // The system's text, on one line.
    const Result denied = hid::FromError(ERROR_ACCESS_DENIED);
    CHECK(!denied.text.empty());
    CHECK(denied.text.find('\n') == std::string::npos);
}

// The system's text reaches the port's result in UTF-8, whatever the ANSI code page: as a
// system in another language words it (here Russian's "Access denied." with the line break
// its messages end with), and as this system gives it for a code, through the wide call.
void CheckSystemTextInUtf8() {
    const struct {
        const char* name;
        std::wstring system;
        std::string utf8;
    } cases[] = {
        {"Cyrillic, line break dropped",
         L"\u041E\u0442\u043A\u0430\u0437\u0430\u043D\u043E \u0432 \u0434\u043E\u0441"
         L"\u0442\u0443\u043F\u0435.\r\n",
         "\xD0\x9E\xD1\x82\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD0\xBD\xD0\xBE \xD0\xB2 "
         "\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xB5."},
        {"arrow and trailing spaces", L"A \u2192 B  ", "A \xE2\x86\x92 B"},
        {"beyond the BMP", L"\xD83D\xDE00\n", "\xF0\x9F\x98\x80"},
        {"Latin-1 kept as UTF-8", L"\u00A9\r\n", "\xC2\xA9"},
        {"nothing but a line break", L"\r\n", ""},
    };
    for (const auto& c : cases)
        check::ExpectEqual(hid::OneLineUtf8(c.system), c.utf8, c.name, __FILE__, __LINE__);

    wchar_t system[256] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, ERROR_SHARING_VIOLATION, 0, system, 256, nullptr);
    CHECK(length > 0);
    CHECK_EQ_TEXT(hid::FromError(ERROR_SHARING_VIOLATION).text,
                  hid::OneLineUtf8(std::wstring_view(system, length)));
}

} // namespace

void CheckWindowPort() {
    const std::unique_ptr<hid::Port> port = hid::MakeSystemPort();
    CheckListing(*port);
    CheckOpenFailures(*port);
    CheckTransfers(*port);
    CheckHold(*port);
    CheckAccessHint(*port);
    CheckChangeWatch();
    CheckLastErrorKinds();
    CheckSystemTextInUtf8();
}
