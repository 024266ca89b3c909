// Time spent inside the device calls. The benchmark is linked with the two report transfers
// wrapped (ld --wrap, see CMakeLists.txt), so every write and read that the update makes
// passes through a timer on its way to the simulated bus: what the update takes beyond that
// is the program's own time.
#pragma once

#include <cstdint>

namespace devclock {

// Nanoseconds spent inside HidWriteReport and HidReadReport, and the calls made, since the
// last Reset.
std::uint64_t InsideNs();
unsigned Calls();
void Reset();

} // namespace devclock
