// SPDX-License-Identifier: MIT
#include "update/UpdateAction.h"

namespace tarvex {

UpdateRun RunUpdateAction(Monitor& monitor, SharedLink& link, Clock& clock, const Release& release,
                          const std::function<bool()>& overrideHeld,
                          const UpdateObserver& observer) {
    UpdateRun run;
    run.pause = monitor.PauseForUpdate();
    clock.Sleep(UPDATE_SETTLE_WAIT);

    // The walk replaces (and closes) the handle the monitor opened: the update works on a
    // handle of its own walk, and the monitor keeps alive whatever the walk left.
    auto access = link.Lock();
    if (access->FindDevice() == WalkResult::Found)
        run.outcome = UpdateFirmware(*access, release, overrideHeld, observer);
    return run;
}

} // namespace tarvex
