// SPDX-License-Identifier: MIT
#include "DeviceHold.h"

#include "SystemError.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>

namespace hid {
namespace {

// The interfaces this process holds: the event of each and how many handles share it. Counted
// under one lock, so a share taken while the last one goes never meets this process's own hold.
struct Holds {
    struct Held {
        HANDLE event = nullptr;
        unsigned shares = 0;
    };
    std::mutex lock;
    std::map<std::wstring, Held> events;
};

Holds& ProcessHolds() {
    static Holds holds;
    return holds;
}

} // namespace

// A path holds backslashes, which a name may not, and may be spelt in either case, so the name
// carries a hash of the path in lower case.
std::wstring DeviceHold::NameFor(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        hash *= 1099511628211ull;
    }
    std::wstring name = L"Global\\tarvex-updater-device-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}

Result DeviceHold::Take(const std::string& path, DeviceHold& hold) {
    hold.Let();
    const std::wstring name = NameFor(path);
    Holds& holds = ProcessHolds();
    std::lock_guard<std::mutex> lock(holds.lock);
    auto found = holds.events.find(name);
    if (found == holds.events.end()) {
        const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        const DWORD error = GetLastError();
        if (event && error == ERROR_ALREADY_EXISTS) {
            CloseHandle(event);
            return FromError(ERROR_SHARING_VIOLATION); // another process holds it
        }
        if (!event) {
            // Another user's program made it: there, but not ours to open.
            if (error == ERROR_ACCESS_DENIED) return FromError(ERROR_SHARING_VIOLATION);
            return Result::Ok; // no hold to be had: the open goes on without one
        }
        found = holds.events.emplace(name, Holds::Held{event, 0}).first;
    }
    ++found->second.shares;
    hold.m_name = name;
    return Result::Ok;
}

void DeviceHold::Let() {
    if (m_name.empty()) return;
    Holds& holds = ProcessHolds();
    std::lock_guard<std::mutex> lock(holds.lock);
    auto found = holds.events.find(m_name);
    if (found != holds.events.end() && --found->second.shares == 0) {
        CloseHandle(found->second.event); // the last handle: the event, and the hold, go
        holds.events.erase(found);
    }
    m_name.clear();
}

DeviceHold::~DeviceHold() {
    Let();
}

DeviceHold& DeviceHold::operator=(DeviceHold&& other) noexcept {
    if (this != &other) {
        Let();
        m_name = std::exchange(other.m_name, {});
    }
    return *this;
}

} // namespace hid
