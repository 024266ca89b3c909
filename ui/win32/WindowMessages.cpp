// SPDX-License-Identifier: MIT
#include "win32/WindowMessages.h"

#include "session/Overloaded.h"

#include <cstdint>
#include <type_traits>

namespace ui_win32 {
namespace {

template <std::size_t index>
using Alternative = std::variant_alternative_t<index, tarvex::SessionEvent>;
// Pack() writes the variant's index and Unpack() switches on literal numbers, so reordering the
// alternatives would decode one event as another; this stops the build instead.
static_assert(std::is_same_v<Alternative<0>, tarvex::MonitorEvent> &&
                  std::is_same_v<Alternative<1>, tarvex::UpdateProgress> &&
                  std::is_same_v<Alternative<2>, tarvex::DeviceVersionRead> &&
                  std::is_same_v<Alternative<3>, tarvex::UpdateWorkerDone>,
              "Unpack() knows the session events by their place");

// wParam: bits 0-7 the event's kind (its alternative), bits 8-15 the monitor event's kind,
// bits 16-31 a version or a position.
WPARAM Word(std::size_t kind, unsigned detail, unsigned value) {
    // Kind 2 with version 0x0105 gives 0x01050002. The value is cut to 16 bits, but the detail is
    // not masked: above 255 it would spill into the value's bits.
    return static_cast<WPARAM>(kind | (detail << 8) | ((value & 0xFFFFu) << 16));
}

LPARAM Long(std::uint32_t value) {
    // On a 32-bit build a value from 0x80000000 up becomes a negative LPARAM; the casts in
    // Unpack() bring back the same bits.
    return static_cast<LPARAM>(static_cast<ULONG_PTR>(value));
}

} // namespace

PackedEvent Pack(const tarvex::SessionEvent& event) {
    // Taken before the visit, because each lambda sees only its own alternative and not its place
    // in the variant.
    const std::size_t kind = event.index();
    return std::visit(tarvex::Overloaded{
                          [kind](const tarvex::MonitorEvent& e) {
                              return PackedEvent{
                                  Word(kind, static_cast<unsigned>(e.kind), e.version),
                                  Long(e.epoch)};
                          },
                          [kind](const tarvex::UpdateProgress& p) {
                              // The range travels whole in lParam, while a position keeps only its
                              // low 16 bits: 65536 would arrive as 0.
                              return PackedEvent{Word(kind, 0, p.position), Long(p.range)};
                          },
                          [kind](const tarvex::DeviceVersionRead& d) {
                              return PackedEvent{Word(kind, 0, d.version), 0};
                          },
                          [kind](const tarvex::UpdateWorkerDone&) {
                              return PackedEvent{Word(kind, 0, 0), 0};
                          },
                      },
                      event);
}

tarvex::SessionEvent Unpack(WPARAM wParam, LPARAM lParam) {
    const auto value = static_cast<std::uint16_t>((wParam >> 16) & 0xFFFF);
    const auto count = static_cast<std::uint32_t>(static_cast<ULONG_PTR>(lParam));
    switch (wParam & 0xFF) {
    case 0:
        // The detail byte is cast back without a range check, so the parameters must come from
        // Pack().
        return tarvex::MonitorEvent{static_cast<tarvex::MonitorEvent::Kind>((wParam >> 8) & 0xFF),
                                    value, count};
    case 1:
        return tarvex::UpdateProgress{value, count};
    case 2:
        return tarvex::DeviceVersionRead{value};
    // Kind 3 lands here, as would any number above it.
    default:
        return tarvex::UpdateWorkerDone{};
    }
}

} // namespace ui_win32
