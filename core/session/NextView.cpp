// SPDX-License-Identifier: MIT
#include "session/NextView.h"

#include "device/Version.h"
#include "session/Overloaded.h"
#include "update/UpdateSteps.h"

#include <utility>

namespace tarvex {
namespace {

// What the window shows while no device is held: after a loss, and after a click whose search
// found none.
void ShowNoDevice(WindowView& view) {
    view.deviceRecognised = false;
    view.deviceName.clear();
    view.deviceVersion.clear();
    view.updateEnabled = false;
    view.progressPosition = 0;
}

void ShowMonitorEvent(WindowView& view, const MonitorEvent& event) {
    if (view.busy || event.epoch != view.epoch) return; // stale
    switch (event.kind) {
    case MonitorEvent::Kind::Recognised:
        view.deviceRecognised = true;
        view.deviceName = DEVICE_NAME_TEXT;
        view.deviceVersion = FormatVersion(event.version);
        view.updateEnabled = true;
        break;
    case MonitorEvent::Kind::Unknown:
        // The version field and the button keep what they showed; a click is not taken.
        view.deviceRecognised = false;
        view.deviceName = UNKNOWN_DEVICE_TEXT;
        break;
    case MonitorEvent::Kind::NoAccess:
        view.deviceRecognised = false;
        view.deviceName = view.noAccessText;
        view.deviceVersion.clear();
        view.updateEnabled = false;
        break;
    case MonitorEvent::Kind::Busy:
        view.deviceName = view.busyText;
        view.deviceVersion.clear();
        view.updateEnabled = false;
        break;
    case MonitorEvent::Kind::Lost:
        ShowNoDevice(view);
        break;
    }
}

// Ends the window now, or once the update under way has ended, as asked.
void EndIfAsked(WindowView& view) {
    const bool updateOver = !view.busy || (view.message && view.closeWithoutMessage);
    if (updateOver && view.closeAfterUpdate)
        view.endWith = std::exchange(view.closeAfterUpdate, {});
}

void ShowUpdateEnded(WindowView& view, const UpdateEnded& ended) {
    view.waitCursor = false;
    view.epoch = ended.epoch;
    switch (ended.how) {
    case UpdateEnded::How::NotStarted:
        view.busy = false;
        break;
    case UpdateEnded::How::NoDevice:
        // The device went before the click: show it gone. The monitor finds it again if it
        // comes back.
        ShowNoDevice(view);
        view.busy = false;
        break;
    case UpdateEnded::How::Finished:
        view.message = ended.message; // busy until it is dismissed
        break;
    }
    EndIfAsked(view);
}

} // namespace

WindowView InitialView(std::string noAccessText, std::string busyText,
                       std::uint16_t releaseVersion) {
    WindowView view;
    view.fileVersion = FormatVersion(releaseVersion);
    view.noAccessText = std::move(noAccessText);
    view.busyText = std::move(busyText);
    return view;
}

WindowView NextView(const WindowView& current, const WindowInput& input) {
    WindowView view = current;
    std::visit(Overloaded{
                   [&](const MonitorEvent& event) { ShowMonitorEvent(view, event); },
                   [&](const UpdateProgress& progress) {
                       view.progressRange = progress.range;
                       view.progressPosition = progress.position;
                   },
                   [&](const DeviceVersionRead& read) {
                       view.deviceVersion = FormatVersion(read.version);
                   },
                   [&](const UpdateEnded& ended) { ShowUpdateEnded(view, ended); },
                   [&](const UpdateClicked&) {
                       if (view.busy || view.endWith) return; // one update at a time
                       // Only a click the window offers: "Update" enabled for a device it
                       // recognised. Automation can click a disabled button.
                       if (!view.updateEnabled || !view.deviceRecognised) return;
                       view.busy = true;
                       view.waitCursor = true;
                   },
                   [&](const MessageDismissed&) {
                       if (!view.message) return;
                       view.message.reset();
                       view.busy = false;
                       EndIfAsked(view);
                   },
                   [&](const CloseRequested& close) {
                       if (view.busy)
                           view.closeAfterUpdate = close.result; // never half a block
                       else
                           view.endWith = close.result;
                   },
                   [&](const EndRequested& end) {
                       view.closeAfterUpdate = end.result;
                       view.closeWithoutMessage = true;
                       EndIfAsked(view);
                   },
               },
               input);
    return view;
}

} // namespace tarvex
