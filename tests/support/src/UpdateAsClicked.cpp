// SPDX-License-Identifier: MIT
#include "testsupport/UpdateAsClicked.h"

#include "session/Session.h"
#include "update/Payload.h"

namespace testsupport {

ClickedUpdate UpdateAsClicked(tarvex::Monitor& monitor, tarvex::SharedLink& link,
                              tarvex::Clock& clock, const std::function<bool()>& overrideHeld,
                              const tarvex::UpdateObserver& observer) {
    ClickedUpdate run;
    // The pause goes out with the result, so it lasts for as long as the caller keeps that.
    run.pause = monitor.PauseForUpdate();
    clock.Sleep(tarvex::UPDATE_SETTLE_WAIT);
    // Locked only after the settle, then held through both the walk and the update, so the update
    // runs on the device just found.
    auto access = link.Lock();
    if (access->FindDevice() == tarvex::WalkResult::Found)
        run.outcome =
            tarvex::UpdateFirmware(*access, tarvex::BuiltInRelease(), overrideHeld, observer);
    return run;
}

} // namespace testsupport
