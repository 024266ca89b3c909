// SPDX-License-Identifier: MIT
// The HID port on Windows, over SetupAPI, the HID class library and overlapped file I/O.
//
// The listing walks the present HID interfaces by member index within one device-information
// set, so the indexes keep their meaning for the whole walk and a walk over n interfaces costs
// one enumeration. Each interface is opened for queries only (no read or write access, which
// an interface held elsewhere would refuse) to read its vendor and product ids.
//
// An interface is opened for overlapped I/O so that every transfer can be bounded: a plain
// ReadFile on a HID handle waits for the next input report forever, and a device that stops
// answering must never hang the monitor or the update. The read for an answer is posted before
// its command is written (ReadAheadTransfers.h).
//
// While a handle is open the interface is held against our other programs (DeviceHold.h): the
// hold is taken before the interface is opened, so a program that finds it busy sends nothing.
//
// Changes to the set of interfaces come from the system's device notifications
// (HidInterfaceChanges.h), registered once a watch asks for them and until the port is
// destroyed.
#include "DeviceHold.h"
#include "EventFedPort.h"
#include "HidInterfaceChanges.h"
#include "ReadAheadTransfers.h"
#include "SystemError.h"

#include "hid/HidPort.h"

#include <windows.h>

#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hid {

Result::Kind KindOfLastError(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return Result::NoAccess;
    case ERROR_SHARING_VIOLATION:
        return Result::Busy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_COMMAND: // a HID handle whose device was removed
    case ERROR_BROKEN_PIPE: // the far end of the handle closed
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_INVALID_HANDLE:
        return Result::Gone;
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
        return Result::TimedOut;
    default:
        return Result::Failed;
    }
}

std::string OneLineUtf8(std::wstring_view text) {
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.remove_suffix(1);
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// The system's text for the code, taken in UTF-16 whatever the ANSI code page.
Result FromError(DWORD error) {
    wchar_t text[256] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, static_cast<DWORD>(std::size(text)), nullptr);
    return Result(KindOfLastError(error), Result::Source::LastError, static_cast<long>(error),
                  OneLineUtf8(std::wstring_view(text, length)));
}

namespace {

// A write goes to the device's interrupt endpoint at once; one that has not completed after
// this long belongs to a device that no longer takes reports.
constexpr DWORD WRITE_BOUND_MS = 2000;
// The longest device path the listing hands on; real ones are a few hundred characters.
constexpr std::size_t MAX_PATH_LENGTH = 4096;

// A handle closed on every way out.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~OwnedHandle() {
        if (IsValid()) CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// A device-information set of the present interfaces of a class, destroyed on every way out.
class InfoSet {
public:
    explicit InfoSet(const GUID& guid)
        : m_set(SetupDiGetClassDevsA(&guid, nullptr, nullptr,
                                     DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~InfoSet() {
        if (IsValid()) SetupDiDestroyDeviceInfoList(m_set);
    }
    InfoSet(const InfoSet&) = delete;
    InfoSet& operator=(const InfoSet&) = delete;
    HDEVINFO Get() const { return m_set; }
    bool IsValid() const { return m_set != INVALID_HANDLE_VALUE; }

private:
    HDEVINFO m_set;
};

// The error of a transfer on a handle that is open. Access was granted when the handle was
// opened, so a denial now means the device is on its way out: Wine fails every transfer on a
// removed HID device with STATUS_DELETE_PENDING, which reads as ERROR_ACCESS_DENIED.
Result FromTransferError(DWORD error) {
    Result result = FromError(error);
    if (error == ERROR_ACCESS_DENIED) result.kind = Result::Gone;
    return result;
}

enum class Member { Found, Skipped, End };

// The device path of the member at `index`; End past the last one or when the listing cannot
// say (no usable size, a failed allocation or detail query): the walk then ends there.
Member PathOf(HDEVINFO set, const GUID& guid, DWORD index, std::string& path) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &interfaceData))
        return Member::End;

    // The size query "fails" for want of a buffer; what counts is the size it reports. A size
    // that cannot hold the record and a one-character path means the listing went wrong.
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &required, nullptr);
    if (required < offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + 2) return Member::End;

    // DWORD storage keeps the record aligned as its cbSize field needs.
    std::vector<DWORD> storage;
    try {
        storage.resize(required / sizeof(DWORD) + 1);
    } catch (const std::bad_alloc&) {
        return Member::End;
    }
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, detail, required, nullptr, nullptr))
        return Member::End;
    // The path must end inside the record, whatever the platform wrote.
    const char* begin = detail->DevicePath;
    const std::size_t room = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    const std::size_t length = strnlen(begin, std::min(room, MAX_PATH_LENGTH));
    if (length == 0) return Member::Skipped;
    path.assign(begin, length);
    return Member::Found;
}

// The ids of the interface at `path`, read through a handle opened for queries only.
bool ReadIds(const std::string& path, HIDD_ATTRIBUTES& attributes) {
    OwnedHandle query(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!query.IsValid()) return false;
    attributes = HIDD_ATTRIBUTES{};
    attributes.Size = sizeof(HIDD_ATTRIBUTES);
    return HidD_GetAttributes(query.Get(), &attributes) != FALSE;
}

// The manual-reset event an overlapped transfer signals.
class TransferEvent : public OwnedHandle {
public:
    TransferEvent() : OwnedHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
};

// One overlapped ReadFile in flight, with the buffer and record the system writes until it ends.
class OverlappedRead : public PendingRead {
public:
    explicit OverlappedRead(HANDLE handle) : m_handle(handle) {
        if (!m_event.IsValid()) {
            m_failedAtStart = GetLastError();
            return;
        }
        m_overlapped.hEvent = m_event.Get();
        if (!ReadFile(m_handle, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), nullptr,
                      &m_overlapped)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) m_failedAtStart = error;
        }
    }
    ~OverlappedRead() override {
        if (m_failedAtStart || m_ended) return;
        CancelIoEx(m_handle, &m_overlapped);
        DWORD transferred = 0;
        GetOverlappedResult(m_handle, &m_overlapped, &transferred, TRUE);
    }
    OverlappedRead(const OverlappedRead&) = delete;
    OverlappedRead& operator=(const OverlappedRead&) = delete;

    bool Wait(std::chrono::milliseconds bound) override {
        if (m_failedAtStart) return true;
        const DWORD boundMs = static_cast<DWORD>(
            std::min<long long>(std::max<long long>(bound.count(), 0), INFINITE - 1));
        return WaitForSingleObject(m_event.Get(), boundMs) == WAIT_OBJECT_0;
    }

    // Any thread's read: the one that posted it may not be the one that gives up on it.
    void Cancel() override {
        if (!m_failedAtStart) CancelIoEx(m_handle, &m_overlapped);
    }

    bool EndedOnItsOwn() override {
        if (m_failedAtStart || m_ended || !HasOverlappedIoCompleted(&m_overlapped)) return false;
        DWORD transferred = 0;
        return !GetOverlappedResult(m_handle, &m_overlapped, &transferred, FALSE) &&
               GetLastError() == ERROR_OPERATION_ABORTED;
    }

    std::optional<Result> Outcome(Report& report, bool cancelledHere) override {
        if (m_failedAtStart) return FromTransferError(*m_failedAtStart);
        DWORD transferred = 0;
        const BOOL read = GetOverlappedResult(m_handle, &m_overlapped, &transferred, TRUE);
        const DWORD error = GetLastError();
        m_ended = true;
        if (read) {
            if (transferred != REPORT_SIZE) return Result(Result::Failed);
            report = m_buffer;
            return Result(Result::Ok);
        }
        if (error != ERROR_OPERATION_ABORTED) return FromTransferError(error);
        if (cancelledHere) return Result(Result::TimedOut);
        return std::nullopt;
    }

private:
    HANDLE m_handle;
    TransferEvent m_event;
    OVERLAPPED m_overlapped{};
    Report m_buffer{};
    std::optional<DWORD> m_failedAtStart;
    bool m_ended = false;
};

// A write that has not completed after WRITE_BOUND_MS is cancelled, and the wait for its end
// keeps the buffer and the OVERLAPPED record alive until the system has let go of them; one that
// completed just before the cancellation counts as done.
Result WriteBounded(HANDLE handle, const Report& report) {
    TransferEvent event;
    if (!event.IsValid()) return FromError(GetLastError());
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    Report copy = report; // the system reads it until the transfer is over

    bool timedOut = false;
    if (!WriteFile(handle, copy.data(), static_cast<DWORD>(copy.size()), nullptr, &overlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return FromTransferError(error);
        if (WaitForSingleObject(event.Get(), WRITE_BOUND_MS) != WAIT_OBJECT_0) {
            CancelIoEx(handle, &overlapped);
            timedOut = true;
        }
    }
    DWORD transferred = 0;
    if (GetOverlappedResult(handle, &overlapped, &transferred, TRUE))
        return transferred == REPORT_SIZE ? Result::Ok : Result::Failed;
    const DWORD error = GetLastError();
    if (timedOut && error == ERROR_OPERATION_ABORTED) return Result::TimedOut;
    return FromTransferError(error);
}

class WindowsInterface : public Interface {
public:
    WindowsInterface(HANDLE handle, DeviceHold hold)
        : m_hold(std::move(hold)), m_handle(handle),
          m_transfers([handle] { return std::make_unique<OverlappedRead>(handle); },
                      [handle](const Report& report) { return WriteBounded(handle, report); }) {}

    Result Write(const Report& report) override { return m_transfers.Write(report); }
    Result Read(Report& report, std::chrono::milliseconds bound) override {
        return m_transfers.Read(report, bound);
    }

private:
    DeviceHold m_hold; // let go after the handle has closed
    OwnedHandle m_handle;
    ReadAheadTransfers m_transfers; // its read ended before the handle closes
};

class WindowsPort : public EventFedPort {
public:
    WindowsPort()
        : EventFedPort(
              [](ChangeHints& hints) { return std::make_unique<HidInterfaceChanges>(hints); }) {}

    std::vector<InterfaceInfo> List(std::uint16_t vendorId, std::uint16_t productId) override {
        std::vector<InterfaceInfo> found;
        GUID hidGuid;
        HidD_GetHidGuid(&hidGuid);
        InfoSet set(hidGuid);
        if (!set.IsValid()) return found;
        for (DWORD index = 0;; ++index) {
            std::string path;
            const Member member = PathOf(set.Get(), hidGuid, index, path);
            if (member == Member::End) break;
            HIDD_ATTRIBUTES attributes;
            if (member == Member::Found && ReadIds(path, attributes) &&
                attributes.VendorID == vendorId && attributes.ProductID == productId)
                found.push_back({path, attributes.VendorID, attributes.ProductID});
        }
        return found;
    }

    Opened Open(const std::string& path) override {
        DeviceHold hold;
        const Result held = DeviceHold::Take(path, hold);
        if (held != Result::Ok) return {nullptr, held};
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return {nullptr, FromError(GetLastError())};
        return {std::make_unique<WindowsInterface>(handle, std::move(hold)), Result::Ok};
    }

    // Windows refuses a HID interface that another program opened without sharing it, or that
    // the system keeps for itself; an account without the right to open devices is rarer.
    AccessHint NoAccessHint() const override {
        return {"No access: close programs using the device",
                "close any program that holds the device, or run from an account that may open "
                "HID devices."};
    }
};

} // namespace

std::unique_ptr<Port> MakeSystemPort() {
    return std::make_unique<WindowsPort>();
}

} // namespace hid
