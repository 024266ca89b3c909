// SPDX-License-Identifier: MIT
#include "update/UpdateRun.h"

#include <utility>

namespace tarvex {
namespace {

// Settle, walk, update: the run once the link is the caller's alone.
void SettleWalkUpdate(UpdateRun& run, BootLoaderLink& link, Clock& clock,
                      const UpdateRequest& request, const UpdateObserver& observer) {
    clock.Sleep(UPDATE_SETTLE_WAIT);
    // The walk replaces the handle held before: the update works on one of its own walk.
    run.walk = request.path ? link.OpenPath(*request.path) : link.FindDevice();
    if (!run.Ran()) {
        run.openResult = link.LastOpenResult();
        return;
    }
    run.path = link.Path();
    run.outcome = UpdateFirmware(link, request.release, request.allowEqualOrOlder, observer,
                                 request.inhibitor ? *request.inhibitor : NoInhibitor());
}

} // namespace

UpdateRun RunUpdate(Monitor& monitor, Clock& clock, const UpdateRequest& request,
                    const UpdateObserver& observer) {
    UpdateRun run;
    run.pause = monitor.PauseForUpdate();
    // Held on this thread for the run; the monitor takes the link back, as the walk and the
    // update left it, once the pause is released.
    auto link = run.pause.Link();
    SettleWalkUpdate(run, *link, clock, request, observer);
    return run;
}

UpdateRun RunUpdate(BootLoaderLink& link, Clock& clock, const UpdateRequest& request,
                    const UpdateObserver& observer) {
    UpdateRun run;
    SettleWalkUpdate(run, link, clock, request, observer);
    return run;
}

} // namespace tarvex
