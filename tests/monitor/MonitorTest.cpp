// The monitor against the simulated bus: what the window shows as a device comes and goes,
// what goes over the wire, and how the monitor stays off the device while an update runs.
#include "testsupport/DialogOnBus.h"

using namespace testsupport;

namespace {

// Runs the dialog's monitor against a simulated bus and checks both what the window shows and
// which transfers were logged. Typically a test sets the faults and plugs the device, starts the
// dialog, pumps until a text or a logged transfer shows the state it needs, and compares from
// there. The predicates here filter that log. The pumping matters because the monitor has a thread
// of its own, so a check made straight after the start could come too early.
bool IsKeepAlive(const sim::Transfer& t) {
    return IsWriteOf(t, CMD_KEEP_ALIVE) && t.ok;
}
// Failed writes count as well, unlike with keep-alives: the VersionWrite case fails this very
// write and still expects one request in the log.
bool IsVersionRequest(const sim::Transfer& t) {
    return IsWriteOf(t, CMD_READ_VERSION);
}
bool IsChecksumRequest(const sim::Transfer& t) {
    return IsWriteOf(t, CMD_READ_CHECKSUM);
}
bool IsRead(const sim::Transfer& t) {
    return t.direction == sim::Direction::Read;
}

using MonitorTest = DialogOnBusTest;

TEST_F(MonitorTest, NoDeviceLeavesTheFieldsEmptyAndUpdateDisabled) {
    bus.Plug(sim::InterfaceSpec{0x046D, 0xC52B});
    Start();
    // Several passes give the monitor repeated chances to take the foreign interface, so the empty
    // fields are not just those of a window that has yet to be filled.
    PumpUntil([&] { return bus.Enumerations() >= 3; });

    EXPECT_EQ(NameText(), "");
    EXPECT_EQ(VersionText(), "");
    EXPECT_FALSE(UpdateEnabled());
    EXPECT_EQ(bus.OpenHandles(), 0u);
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, RecognisedDeviceIsShownAndKeptAlive) {
    bus.PlugDevice(DeviceFaults(0x0123, 0x96));
    Start();
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(VersionText(), "V1.23");
    EXPECT_TRUE(UpdateEnabled());

    ASSERT_TRUE(PumpUntil([&] { return Only(bus.Traffic(), IsKeepAlive).size() >= 3; }));
    // One copy serves the checks below, since the monitor goes on sending keep-alives meanwhile.
    // The wait before it ensures that the identification is over and that front() has an element.
    const auto traffic = bus.Traffic();
    // The identification: a version request and a whole-image checksum request, each answered.
    ASSERT_GE(traffic.size(), 4u);
    EXPECT_TRUE(IsVersionRequest(traffic[0]));
    EXPECT_TRUE(IsRead(traffic[1]) && traffic[1].ok);
    // Bytes 1 to 9, leaving out the byte before the header: A5 E5 5A 1A, where 1A is the
    // complement of E5, then four address bytes and the count 0x23, which is 35.
    const std::vector<BYTE> checksumRequest(traffic[2].bytes.begin() + 1,
                                            traffic[2].bytes.begin() + 10);
    EXPECT_EQ(checksumRequest,
              (std::vector<BYTE>{0xA5, 0xE5, 0x5A, 0x1A, 0x00, 0x20, 0x00, 0x08, 0x23}));
    EXPECT_TRUE(IsRead(traffic[3]));
    // Keep-alives carry on the identification's address and count, and nothing is read after them.
    const auto keepAlive = Only(traffic, IsKeepAlive).front();
    EXPECT_EQ(std::vector<BYTE>(keepAlive.bytes.begin() + 1, keepAlive.bytes.begin() + 10),
              (std::vector<BYTE>{0xA5, 0xE2, 0x5A, 0x1D, 0x00, 0x20, 0x00, 0x08, 0x23}));
    EXPECT_EQ(Only(traffic, IsRead).size(), 2u);
    EXPECT_TRUE(Close());
}

struct ModeCase {
    std::uint8_t modeByte;
    bool recognised;
};

class MonitorModeTest : public DialogOnBusTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MonitorModeTest, OnlyTheLowFourBitsOfTheModeByteCount) {
    bus.PlugDevice(DeviceFaults(0x0122, GetParam().modeByte));
    Start();
    if (GetParam().recognised) {
        ASSERT_TRUE(WaitForRecognised());
        EXPECT_EQ(VersionText(), "V1.22");
        EXPECT_TRUE(UpdateEnabled());
    } else {
        // The name is awaited first because an empty version and a disabled button also hold
        // before any identification, and would prove nothing by themselves.
        ASSERT_TRUE(WaitForName("Unknow device !"));
        EXPECT_EQ(VersionText(), "");
        EXPECT_FALSE(UpdateEnabled());
    }
    EXPECT_TRUE(Close());
}

// The low half has to be 6: 0xF6 & 0x0F is 6 and passes, while 0x60 & 0x0F is 0 and fails although
// its high half is 6.
INSTANTIATE_TEST_SUITE_P(ModeBytes, MonitorModeTest,
                         ::testing::Values(ModeCase{0x06, true}, ModeCase{0x16, true},
                                           ModeCase{0xF6, true}, ModeCase{0x96, true},
                                           ModeCase{0x00, false}, ModeCase{0x07, false},
                                           ModeCase{0x60, false}));

struct VersionCase {
    std::uint16_t version;
    const char* shown;
};

class MonitorVersionTest : public DialogOnBusTest,
                           public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MonitorVersionTest, VersionIsShownInTheVersionFormat) {
    bus.PlugDevice(DeviceFaults(GetParam().version, 0x96));
    Start();
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_EQ(VersionText(), GetParam().shown);
    EXPECT_TRUE(Close());
}

// Both bytes are shown as hex digits, the high one without a leading zero and the low one always
// with two: 0x0123 gives V1.23, not V1.35, and 0x0007 gives V0.07.
INSTANTIATE_TEST_SUITE_P(Formats, MonitorVersionTest,
                         ::testing::Values(VersionCase{0x0123, "V1.23"},
                                           VersionCase{0x1A05, "V1A.05"},
                                           VersionCase{0x0007, "V0.07"},
                                           VersionCase{0x0200, "V2.00"}));

// A device whose identification fails stays held and is shown as unknown; the version it may
// have reported stays in the global. The answer to the checksum request is never looked at.
struct IdentificationFailure {
    const char* name;
    // Writes and reads are counted separately from 1, and 0 fails none. Write 2 is thus the
    // checksum request and read 2 its answer.
    unsigned failWriteAt;
    unsigned failReadAt;
    bool checksumRequestSent;
    DWORD versionAfter;
    bool recognised;
};

class MonitorIdentificationTest : public DialogOnBusTest,
                                  public ::testing::WithParamInterface<IdentificationFailure> {};

TEST_P(MonitorIdentificationTest, OutcomeOfAFailedExchange) {
    const IdentificationFailure& c = GetParam();
    sim::Faults faults = DeviceFaults(0x0123, 0x96);
    faults.failWriteAt = c.failWriteAt;
    faults.failReadAt = c.failReadAt;
    bus.PlugDevice(faults);
    // A value the device never reports, so that a global left alone can be told from one set to
    // 0x0123.
    g_deviceVersion = 0x0042;
    Start();
    ASSERT_TRUE(WaitForName(c.recognised ? "Brenlo Tarvex for Quindle" : "Unknow device !"));
    // Held, not identified again: keep-alives follow and no second version request.
    ASSERT_TRUE(PumpUntil([&] { return Only(bus.Traffic(), IsKeepAlive).size() >= 3; }));
    EXPECT_EQ(UpdateEnabled(), c.recognised);
    EXPECT_EQ(VersionText(), c.recognised ? "V1.23" : "");
    ASSERT_TRUE(Close());

    const auto traffic = bus.Traffic();
    EXPECT_EQ(Only(traffic, IsVersionRequest).size(), 1u);
    EXPECT_EQ(Only(traffic, IsChecksumRequest).empty(), !c.checksumRequestSent);
    EXPECT_EQ(g_deviceVersion, c.versionAfter);
}

// A failed version read does not stop the checksum request, but the device stays unknown. A failed
// checksum write also leaves it unknown, though 0x0123 is already stored; a failed checksum read
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Failures, MonitorIdentificationTest,
    ::testing::Values(IdentificationFailure{"VersionWrite", 1, 0, false, 0x0042, false},
                      IdentificationFailure{"VersionRead", 0, 1, true, 0x0042, false},
                      IdentificationFailure{"ChecksumWrite", 2, 0, true, 0x0123, false},
                      IdentificationFailure{"ChecksumRead", 0, 2, true, 0x0123, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorTest, UnplugClearsTheWindowAndTheDeviceIsFoundAgain) {
    const sim::InterfaceId device = bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    Start();
    ASSERT_TRUE(WaitForRecognised());
    // Moves the bar off zero, so that the 0 expected after the loss shows a reset and not the
    // initial position.
    dlg->m_progress.SetRange(0, 36);
    dlg->m_progress.SetPos(5);

    bus.Unplug(device);
    ASSERT_TRUE(WaitForLoss());
    EXPECT_EQ(VersionText(), "");
    EXPECT_FALSE(UpdateEnabled());
    EXPECT_EQ(ProgressPos(), 0);
    EXPECT_EQ(dlg->m_hDevice.load(), nullptr);
    // Checked besides the dialog's null pointer, because a handle that was dropped without being
    // closed would still count here.
    EXPECT_EQ(bus.OpenHandles(), 0u);

    // Replugging has to follow the observed loss: with the old name still in the window, the next
    // wait could succeed without a new identification.
    bus.Replug(device);
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_TRUE(UpdateEnabled());
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, BusyFlagKeepsTheMonitorOffTheDeviceAndTheWindow) {
    const sim::InterfaceId device = bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    Start();
    ASSERT_TRUE(WaitForRecognised());

    HoldMonitorOff();
    // Counted after the hold, as keep-alives sent before it would raise the number. The unplugging
    // then goes unnoticed, since only traffic would reveal it.
    const std::size_t before = bus.Traffic().size();
    bus.Unplug(device);
    PumpFor(200); // many keep-alive periods at the tests' time scale
    EXPECT_EQ(bus.Traffic().size(), before);
    EXPECT_EQ(NameText(), "Brenlo Tarvex for Quindle");
    EXPECT_TRUE(UpdateEnabled());

    // The loss shows at the first keep-alive once the flag is clear.
    ReleaseMonitor();
    ASSERT_TRUE(WaitForLoss());
    EXPECT_FALSE(UpdateEnabled());
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, BusyFlagAlsoHoldsOffTheSearch) {
    Start();
    // The hold precedes the plugging, otherwise a search pass could find the device first and both
    // checks below would fail.
    HoldMonitorOff();
    const unsigned enumerations = bus.Enumerations();
    bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    PumpFor(200);
    EXPECT_EQ(bus.Enumerations(), enumerations);
    EXPECT_EQ(NameText(), "");

    ReleaseMonitor();
    EXPECT_TRUE(WaitForRecognised());
    EXPECT_TRUE(Close());
}

// The window closes within a pass in every state of the monitor.
TEST_F(MonitorTest, ClosesWhileSearching) {
    Start();
    PumpUntil([&] { return bus.Enumerations() >= 1; });
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, ClosesWhileIdentifyingASilentDevice) {
    sim::Faults silent = DeviceFaults(0x0122, 0x96);
    silent.neverAnswer = true;
    bus.PlugDevice(silent);
    // The wait that follows looks at the log and not at the name, which changes only once the
    // identification has given up and would be too late for this case.
    Start();
    // The monitor is inside the identification, waiting for an answer that never comes.
    ASSERT_TRUE(PumpUntil([&] { return !Only(bus.Traffic(), IsVersionRequest).empty(); }));
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, SilentDeviceShowsAsUnknown) {
    sim::Faults silent = DeviceFaults(0x0122, 0x96);
    silent.neverAnswer = true;
    bus.PlugDevice(silent);
    Start();
    EXPECT_TRUE(WaitForName("Unknow device !"));
    EXPECT_FALSE(UpdateEnabled());
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, ClosesWhileHoldingADevice) {
    bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    Start();
    ASSERT_TRUE(WaitForRecognised());
    EXPECT_TRUE(Close());
}

TEST_F(MonitorTest, NoMonitorWhenTheThreadCannotStart) {
    // Set before the start so that it hits the monitor's thread. The plugged device gives a
    // running monitor something to find, so empty fields and zero enumerations show that none is
    // searching.
    AfxTestFailThreadStarts(1);
    bus.PlugDevice(DeviceFaults(0x0122, 0x96));
    Start();
    EXPECT_EQ(dlg->m_pMonitorThread.load(), nullptr);
    PumpFor(100);
    EXPECT_EQ(NameText(), "");
    EXPECT_FALSE(UpdateEnabled());
    EXPECT_EQ(bus.Enumerations(), 0u);
    EXPECT_TRUE(Close());
}

} // namespace
