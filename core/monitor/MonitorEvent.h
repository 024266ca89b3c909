// SPDX-License-Identifier: MIT
// What the monitor tells its front end. Events carry values: the front end shows them as they
// come, in order, on its own thread.
#pragma once

#include <cstdint>

namespace tarvex {

struct MonitorEvent {
    enum class Kind {
        Recognised, // a device was found and recognised: name, version, "Update" enabled
        Unknown,    // a device was found and not recognised: "Unknow device !"
        Lost,       // the held device took no keep-alive, or the device without access went:
                    // fields empty, "Update" off, bar at 0
        NoAccess,   // a device is present but may not be opened: the port's hint in the name
                    // field, the version field empty, "Update" off
        Busy,       // a device is present but held by another program without sharing: as
                    // NoAccess, with the port's busy hint
    };
    Kind kind = Kind::Lost;
    std::uint16_t version = 0; // the device's version, for Recognised
    std::uint32_t epoch = 0;   // which run between updates formed it (Monitor::Epoch)
};

} // namespace tarvex
