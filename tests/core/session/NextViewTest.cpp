// SPDX-License-Identifier: MIT
// What the window shows, as one table for both windows: each scenario is a run of inputs (the
// monitor's events, the update's reports, the user's actions) with what the window shows after
// each one.
#include "session/NextView.h"

#include "update/Update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarvex;
using Kind = MonitorEvent::Kind;

// Handed to InitialView as two different texts, so a scenario that mixes up the NoAccess and Busy
// hints fails.
constexpr char HINT[] = "No access: the port's hint";
constexpr char BUSY_HINT[] = "Busy: the port's hint";
// Written out here, not taken from the code under test, so a changed name there fails the
// scenarios.
constexpr char NAME[] = "Brenlo Tarvex for Quindle";
// Stands for an empty endWith in a Shown. A scenario can't use -1 as a result: it would compare
// equal to a window that doesn't end.
constexpr int NONE = -1;

// What a window draws of the view, and the two facts that decide the next step. Built by
// chaining: Show(NAME, "V1.22", true).Bar(3).Busy().
struct Shown {
    std::string name;
    std::string version;
    bool enabled = false;
    // Holds until the first Bar. After that the range stays at PROGRESS_STEPS even when the device
    // is lost, which is why LossSetsTheBarBackToZero expects Show().Bar(0) and not plain Show().
    unsigned range = PROGRESS_INITIAL_RANGE;
    unsigned position = 0;
    bool waitCursor = false;
    std::string message; // "caption: text", or empty
    bool busy = false;
    int endWith = NONE;

    // Like the other chaining calls, works on a copy: one base such as `busy` serves many steps
    // and stays unchanged.
    Shown Bar(unsigned at, unsigned of = PROGRESS_STEPS) const {
        Shown s = *this;
        s.position = at;
        s.range = of;
        return s;
    }
    // From the click until the update has ended.
    Shown Updating() const {
        Shown s = *this;
        s.waitCursor = true;
        s.busy = true;
        return s;
    }
    // Busy without the wait cursor: the update has ended, but the window is not free until
    // MessageDismissed. Chain it on an idle Shown such as `recognised`; on an Updating() one the
    // cursor would stay set. The "caption: text" form has to match the one Project builds.
    Shown Message(const std::string& caption, const std::string& text) const {
        Shown s = *this;
        s.message = caption + ": " + text;
        s.busy = true;
        return s;
    }
    // Leaves busy and the message alone, so a row can expect the window to end while its message
    // is still up, as Message("OK", "done").Ends(2) does.
    Shown Ends(int result) const {
        Shown s = *this;
        s.endWith = result;
        return s;
    }
};

// With no arguments this is the empty window: what InitialView gives, and what a Lost leaves if
// the bar has never moved.
Shown Show(std::string name = "", std::string version = "", bool enabled = false) {
    Shown s;
    s.name = std::move(name);
    s.version = std::move(version);
    s.enabled = enabled;
    return s;
}

// Compares every field. A field added to Shown has to be added here and in Project, or no scenario
// checks it.
bool operator==(const Shown& a, const Shown& b) {
    return a.name == b.name && a.version == b.version && a.enabled == b.enabled &&
           a.range == b.range && a.position == b.position && a.waitCursor == b.waitCursor &&
           a.message == b.message && a.busy == b.busy && a.endWith == b.endWith;
}

// GoogleTest finds this through the argument's namespace and prints both sides of a failed
// EXPECT_EQ with it; flags come out as 0 or 1.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{name \"" << s.name << "\", version \"" << s.version << "\", enabled "
               << s.enabled << ", bar " << s.position << "/" << s.range << ", cursor "
               << s.waitCursor << ", message \"" << s.message << "\", busy " << s.busy
               << ", endWith " << s.endWith << "}";
}

// Reduces the real view to the fields the table compares. The file version is left out, since no
// input may change it; the test checks it separately after each step.
Shown Project(const WindowView& view) {
    Shown s;
    s.name = view.deviceName;
    s.version = view.deviceVersion;
    s.enabled = view.updateEnabled;
    s.range = view.progressRange;
    s.position = view.progressPosition;
    s.waitCursor = view.waitCursor;
    // No message leaves the string empty, which is what a Shown without Message() expects.
    if (view.message) s.message = view.message->caption + ": " + view.message->text;
    s.busy = view.busy;
    s.endWith = view.endWith.value_or(NONE);
    return s;
}

// Inputs, as the session hands them on.
WindowInput Monitor(Kind kind, std::uint16_t version = 0, std::uint32_t epoch = 0) {
    // Epoch 0 is current until an update ends with another one. After Finished, whose epoch
    // defaults to 1, an event must be given epoch 1 to have an effect.
    return MonitorEvent{kind, version, epoch};
}
WindowInput Progress(unsigned position) {
    // The range is the one Bar assumes by default, so Progress(3) pairs with Bar(3).
    return UpdateProgress{position, PROGRESS_STEPS};
}
// NoDevice and NotStarted are used with the empty default message, and the window is then expected
// to show none.
WindowInput Ended(UpdateEnded::How how, std::uint32_t epoch, ClosingMessage message = {}) {
    return UpdateEnded{how, std::move(message), epoch};
}
WindowInput Finished(const char* caption, const char* text, std::uint32_t epoch = 1) {
    // How::Finished covers failure too: "Checksum error!" arrives this way, and only the caption
    // and text tell it from success.
    return Ended(UpdateEnded::How::Finished, epoch, {caption, text});
}

// The expected window is given whole, not as a change, so an input that must do nothing repeats
// the Shown of the step before.
struct Step {
    WindowInput input;
    Shown shown;
};

// The steps share one view, so their order matters. The name becomes part of the test's name: keep
// it unique, with letters and digits only.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

std::vector<Scenario> Scenarios() {
    // The high byte shows in hex without a leading zero, the low byte as two digits: 0x0122 gives
    // V1.22, 0x1A05 gives V1A.05. An Unknown after this keeps the version and the enabled flag,
    // yet a click is then not taken, so the flag alone doesn't decide.
    const Shown recognised = Show(NAME, "V1.22", true);
    // The button stays enabled during an update; a second click is held off by busy, not by the
    // flag.
    const Shown busy = recognised.Updating();
    // Closing and ending differ in what they wait for. CloseRequested{1} during an update shows
    // nothing until the message is dismissed, then Ends(1). EndRequested{2} takes effect at
    // Finished, with the message still up. If both come, the later 2 is the result. With NoDevice
    // there is no message, so a pending close ends the window right there.
    return {
        {"RecognisedThenLost",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {Monitor(Kind::Recognised, 0x1A05), Show(NAME, "V1A.05", true)},
          {Monitor(Kind::Lost), Show()}}},
        {"UnknownChangesOnlyTheName",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {Monitor(Kind::Unknown, 0x0999), Show("Unknow device !", "V1.22", true)},
          {Monitor(Kind::Lost), Show()},
          {Monitor(Kind::Unknown, 0x0999), Show("Unknow device !")}}},
        {"NoAccessShowsThePortsHintAndEmptiesTheVersion",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {Monitor(Kind::NoAccess), Show(HINT)},
          {Monitor(Kind::Recognised, 0x0122), recognised}}},
        {"BusyShowsThePortsBusyHintAndEmptiesTheVersion",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {Monitor(Kind::Busy), Show(BUSY_HINT)},
          {Monitor(Kind::NoAccess), Show(HINT)},
          {Monitor(Kind::Busy), Show(BUSY_HINT)},
          {Monitor(Kind::Lost), Show()}}},
        {"LossSetsTheBarBackToZero",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Progress(0), busy.Bar(0)},
          {Progress(3), busy.Bar(3)},
          {Finished("Error", "Checksum error!"),
           recognised.Bar(3).Message("Error", "Checksum error!")},
          {MessageDismissed{}, recognised.Bar(3)},
          {Monitor(Kind::Lost, 0, 1), Show().Bar(0)}}},
        {"WholeUpdate",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Progress(0), busy.Bar(0)},
          {Progress(PROGRESS_STEPS), busy.Bar(PROGRESS_STEPS)},
          {DeviceVersionRead{0x0123}, Show(NAME, "V1.23", true).Updating().Bar(PROGRESS_STEPS)},
          {Finished("OK", "Update and Verify OK!"),
           Show(NAME, "V1.23", true).Bar(PROGRESS_STEPS).Message("OK", "Update and Verify OK!")},
          {MessageDismissed{}, Show(NAME, "V1.23", true).Bar(PROGRESS_STEPS)}}},
        {"ASecondClickWhileBusyDoesNothing",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {UpdateClicked{}, busy}}},
        {"DeviceGoneAtTheClickShowsItGone",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Ended(UpdateEnded::How::NoDevice, 1), Show()},
          {Monitor(Kind::Recognised, 0x0122, 1), recognised}}},
        {"NoWorkerRecoversAsItWas",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Ended(UpdateEnded::How::NotStarted, 0), recognised},
          {Monitor(Kind::Lost, 0, 0), Show()}}},
        {"EventsWhileBusyOrFromBeforeTheUpdateAreStale",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Monitor(Kind::Lost, 0, 0), busy},
          {Finished("OK", "done"), recognised.Message("OK", "done")},
          {Monitor(Kind::Lost, 0, 1), recognised.Message("OK", "done")},
          {MessageDismissed{}, recognised},
          {Monitor(Kind::Lost, 0, 0), recognised},
          {Monitor(Kind::Recognised, 0x0777, 0), recognised},
          {Monitor(Kind::Recognised, 0x0777, 1), Show(NAME, "V7.77", true)},
          {Monitor(Kind::Lost, 0, 1), Show()}}},
        {"CloseWhileIdleEndsAtOnce",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {CloseRequested{2}, recognised.Ends(2)},
          {UpdateClicked{}, recognised.Ends(2)}}},
        {"CloseDuringAnUpdateWaitsForItsMessage",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {CloseRequested{1}, busy},
          {Finished("OK", "done"), recognised.Message("OK", "done")},
          {MessageDismissed{}, recognised.Ends(1)}}},
        {"CloseDuringAClickThatFoundNothing",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {CloseRequested{2}, busy},
          {Ended(UpdateEnded::How::NoDevice, 1), Show().Ends(2)}}},
        // The program told to end (a termination signal, the session's end): at once while no
        // update writes; during one, once it has ended, without waiting for its message.
        {"EndWhileIdleEndsAtOnce",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {EndRequested{2}, recognised.Ends(2)},
          {UpdateClicked{}, recognised.Ends(2)}}},
        {"EndDuringAnUpdateWaitsForItsEndOnly",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {EndRequested{2}, busy},
          {Progress(3), busy.Bar(3)},
          {Finished("OK", "done"), recognised.Bar(3).Message("OK", "done").Ends(2)}}},
        {"EndWhileTheMessageIsUpEndsAtOnce",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Finished("OK", "done"), recognised.Message("OK", "done")},
          {EndRequested{2}, recognised.Message("OK", "done").Ends(2)}}},
        {"EndAfterACloseDuringAnUpdateStillWaitsForTheUpdate",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {CloseRequested{1}, busy},
          {EndRequested{2}, busy},
          {Ended(UpdateEnded::How::NoDevice, 1), Show().Ends(2)}}},
        // A click the window does not offer, as automation can send one to a disabled button,
        // is not taken: nothing runs.
        {"AClickWithoutADeviceIsNotTaken",
         {{UpdateClicked{}, Show()},
          {Monitor(Kind::Recognised, 0x0122), recognised},
          {Monitor(Kind::Lost), Show()},
          {UpdateClicked{}, Show()}}},
        {"AClickOnAnUnknownDeviceIsNotTaken",
         {{Monitor(Kind::Unknown, 0x0122), Show("Unknow device !")},
          {UpdateClicked{}, Show("Unknow device !")},
          {Monitor(Kind::Lost), Show()},
          {Monitor(Kind::Recognised, 0x0122), recognised},
          {Monitor(Kind::Unknown, 0x0122), Show("Unknow device !", "V1.22", true)},
          {UpdateClicked{}, Show("Unknow device !", "V1.22", true)}}},
        {"AClickWhileTheDeviceMayNotBeOpenedIsNotTaken",
         {{Monitor(Kind::NoAccess), Show(HINT)}, {UpdateClicked{}, Show(HINT)}}},
        {"AClickAfterTheClicksSearchFoundNothingIsNotTaken",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {Ended(UpdateEnded::How::NoDevice, 1), Show()},
          {UpdateClicked{}, Show()}}},
        {"ADismissalWithoutAMessageChangesNothing",
         {{Monitor(Kind::Recognised, 0x0122), recognised},
          {UpdateClicked{}, busy},
          {MessageDismissed{}, busy}}},
    };
}

// Each scenario is a test of its own and starts from a fresh view.
class NextViewTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(NextViewTest, ShowsWhatEachInputSays) {
    // 0x0123 is the file's version, unlike the 0x0122 most scenarios give the device, so a mix-up
    // of the two would show.
    WindowView view = InitialView(HINT, BUSY_HINT, 0x0123);
    EXPECT_EQ(Project(view), Show());
    EXPECT_EQ(view.fileVersion, "V1.23");
    int at = 0;
    for (const Step& step : GetParam().steps) {
        // Steps count from 0. A failed step doesn't stop the run and its view feeds the next one,
        // so look at the first failure reported.
        SCOPED_TRACE("step " + std::to_string(at++));
        // The returned view is the only state carried between steps; what a pending close or the
        // current epoch needs must travel in it.
        view = NextView(view, step.input);
        EXPECT_EQ(Project(view), step.shown);
        EXPECT_EQ(view.fileVersion, "V1.23");
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, NextViewTest, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
