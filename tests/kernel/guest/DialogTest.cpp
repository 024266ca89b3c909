// The real dialog, monitor, discovery and update over the real hidraw driver: the window
// follows a virtual device plugged in through uhid, and "Update" programs it.
#include "GuestDevices.h"

#include "app/UpdateFirmwareDlg.h"
#include "device/Protocol.h"
#include "hid/HidApi.h"
#include "res/Resource.h"
#include "testsupport/Harness.h"
#include "update/Payload.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using guest::PluggedDevice;
using sim::uhid::Report;
using testsupport::MessageBoxRecorder;
using testsupport::ModelessDialog;
using testsupport::PumpUntil;

const char kDeviceName[] = "Brenlo Tarvex for Quindle";

// The update runs inside the click, out of reach of PumpUntil's guard: this one ends the
// program with a failure if the click has not returned in time.
class Watchdog {
public:
    Watchdog(int seconds, const char* what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
                  std::printf("FAILED: %s did not end within %d s\n", what, seconds);
                  std::fflush(stdout);
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

std::string Text(CWnd& wnd) {
    return std::string(wnd.GetWindowText());
}

bool Recognised(CUpdateFirmwareDlg& dlg) {
    return Text(dlg.m_editDeviceName) == kDeviceName &&
           dlg.GetDlgItem(IDC_UPDATE)->IsWindowEnabled();
}

bool Cleared(CUpdateFirmwareDlg& dlg) {
    return Text(dlg.m_editDeviceName).empty() && Text(dlg.m_editDeviceVersion).empty() &&
           !dlg.GetDlgItem(IDC_UPDATE)->IsWindowEnabled() && dlg.m_progress.GetPos() == 0;
}

void ClickUpdate(CUpdateFirmwareDlg& dlg, int boundSeconds) {
    Watchdog watchdog(boundSeconds, "the update");
    auto* button = qobject_cast<QAbstractButton*>(testsupport::ControlOf(dlg, IDC_UPDATE));
    ASSERT_NE(button, nullptr);
    button->click();
}

// A report as the device sees it: the command header, then what the test names.
Report Command(BYTE code, std::vector<BYTE> rest = {}) {
    Report r;
    const BYTE header[] = {0xA5, code, 0x5A, static_cast<BYTE>(~code)};
    std::memcpy(r.data, header, 4);
    std::memcpy(r.data + 4, rest.data(), rest.size());
    return r;
}

bool IsCommand(const Report& r, BYTE code) {
    return r.data[0] == 0xA5 && r.data[1] == code && r.data[2] == 0x5A &&
           r.data[3] == static_cast<BYTE>(~code);
}

bool Same(const Report& a, const Report& b) {
    return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

// The reports after the first `from`, keep-alives left out.
std::vector<Report> CommandsAfter(const PluggedDevice& device, size_t from) {
    std::vector<Report> out;
    const std::vector<Report> all = device.loader.Device().Outputs();
    for (size_t i = from; i < all.size(); ++i)
        if (!IsCommand(all[i], CMD_KEEP_ALIVE)) out.push_back(all[i]);
    return out;
}

size_t KeepAlives(const PluggedDevice& device) {
    size_t n = 0;
    for (const Report& r : device.loader.Device().Outputs())
        n += IsCommand(r, CMD_KEEP_ALIVE);
    return n;
}

DWORD ExpectedSum() {
    DWORD sum = 0;
    for (DWORD c : g_expectedChecksums)
        sum += c;
    return sum;
}

std::string SuccessText() {
    char text[128];
    std::snprintf(text, sizeof text, "Update and Verify OK!\nCheckSum:0x%08X\nRelease V1.23",
                  static_cast<unsigned>(ExpectedSum()));
    return text;
}

sim::Faults DeviceAt(WORD version) {
    sim::Faults faults;
    faults.version = version;
    faults.modeByte = 0x96;
    return faults;
}

// Holds the monitor off the device as the Update handler does, so faults set now count from
// the update's first report. A keep-alive the monitor wrote just before may still wait in
// uhid's queue, unseen by the device: a round trip of the test's own on the device's node,
// answered only once everything queued before it has been taken, flushes it first.
void SetFaultsForUpdate(CUpdateFirmwareDlg& dlg, PluggedDevice& device, const sim::Faults& f) {
    dlg.m_bBusy = 1;
    std::lock_guard<std::mutex> settle(dlg.m_deviceLock);
    const HANDLE h = CreateFileA(device.node.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 HID_OPEN_FLAGS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BYTE report[65] = {0x00, 0xA5, 0xE1, 0x5A, 0x1E};
    DWORD count = 0;
    EXPECT_TRUE(HidWriteReport(h, report, sizeof report, &count));
    EXPECT_TRUE(HidReadReport(h, report, sizeof report, &count, REPORT_READ_TIMEOUT_MS));
    CloseHandle(h);
    device.loader.SetFaults(f);
}

TEST(KernelDialog, FindsIdentifiesAndKeepsTheDeviceAlive) {
    PluggedDevice device(DeviceAt(0x0122));
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(PumpUntil([&] { return Recognised(*dlg); }));
    EXPECT_EQ(Text(dlg->m_editDeviceVersion), "V1.22");
    ASSERT_TRUE(PumpUntil([&] { return KeepAlives(device) >= 3; }));

    // On the wire, as the device took it: the version request, the whole-image checksum
    // request, then keep-alives carrying that request's address and count.
    const std::vector<Report> outputs = device.loader.Device().Outputs();
    ASSERT_GE(outputs.size(), 5u);
    EXPECT_TRUE(Same(outputs[0], Command(CMD_READ_VERSION)));
    EXPECT_TRUE(Same(outputs[1], Command(CMD_READ_CHECKSUM, {0x00, 0x20, 0x00, 0x08, 0x23})));
    for (size_t i = 2; i < outputs.size(); ++i)
        EXPECT_TRUE(Same(outputs[i], Command(CMD_KEEP_ALIVE, {0x00, 0x20, 0x00, 0x08, 0x23})))
            << "report " << i;
    EXPECT_EQ(device.loader.Device().InputCount(), 2u) << "keep-alives get no answer";
    dlg.End(testsupport::EndBy::Close);
}

TEST(KernelDialog, CompleteUpdateProgramsTheImage) {
    PluggedDevice device(DeviceAt(0x0122));
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(PumpUntil([&] { return Recognised(*dlg); }));
    const size_t before = device.loader.Device().OutputCount();
    const size_t answersBefore = device.loader.Device().InputCount();

    MessageBoxRecorder boxes;
    ClickUpdate(*dlg, 300);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "OK");
    EXPECT_EQ(boxes.Boxes()[0].text, SuccessText());
    const std::vector<Report> update = CommandsAfter(device, before);
    EXPECT_EQ(update.size(), 667u) << "reports written by the update";
    EXPECT_EQ(device.loader.Device().InputCount() - answersBefore, 107u) << "answers read";
    ASSERT_GE(update.size(), 21u);
    EXPECT_TRUE(IsCommand(update.front(), CMD_READ_VERSION));
    EXPECT_TRUE(IsCommand(update[1], CMD_ROM_ERASE));
    EXPECT_EQ(0, std::memcmp(update[2].data, g_firmwareImage, 64)) << "first data packet";
    EXPECT_TRUE(IsCommand(update.back(), CMD_READ_VERSION));
    EXPECT_EQ(device.loader.ReadFlash(APP_FLASH_BASE, BLOCK_COUNT * BLOCK_SIZE),
              std::vector<std::uint8_t>(g_firmwareImage, g_firmwareImage + sizeof g_firmwareImage));
    EXPECT_EQ(g_totalChecksum, ExpectedSum());
    EXPECT_EQ(dlg->m_progress.GetPos(), 36);
    dlg.End(testsupport::EndBy::Close);
}

// The device pulled out at a chosen report of the update: the update names the step that
// failed, and the monitor notices the loss once the message has been dismissed.
struct UnplugCase {
    unsigned afterReport; // counted from the update's version request
    const char* message;
    int progress;
};

class KernelUnplug : public ::testing::TestWithParam<UnplugCase> {};

TEST_P(KernelUnplug, UpdateNamesTheStepAndMonitorSeesTheLoss) {
    const UnplugCase& c = GetParam();
    PluggedDevice device(DeviceAt(0x0122));
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(PumpUntil([&] { return Recognised(*dlg); }));
    sim::Faults faults = DeviceAt(0x0122);
    faults.unplugAfterReports = c.afterReport;
    SetFaultsForUpdate(*dlg, device, faults);

    MessageBoxRecorder boxes;
    ClickUpdate(*dlg, 120);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    EXPECT_FALSE(device.loader.IsPlugged());
    EXPECT_EQ(dlg->m_progress.GetPos(), c.progress);

    EXPECT_TRUE(PumpUntil([&] { return Cleared(*dlg); })) << "the monitor saw the loss";
    EXPECT_EQ(dlg->m_hDevice.load(), nullptr);
    dlg.End(testsupport::EndBy::Close);
}

// Report n of the update: 1 is the version request; block b's erase is 2 + 19b, its program
// command 19 + 19b, its checksum request 20 + 19b; the closing version request is 667. The
// device goes right after taking a command whose answer the update then waits for, so the
// step that fails is certain: the kernel takes a write into uhid's queue before the device
// sees it, and a data packet's failure could land on any of the packets written meanwhile.
INSTANTIATE_TEST_SUITE_P(Reports, KernelUnplug,
                         ::testing::Values(UnplugCase{2 + 19 * 5, "Device Rom Erase error!", 5},
                                           UnplugCase{19 + 19 * 10, "Device Rom Write error!", 10},
                                           UnplugCase{20 + 19 * 20, "Checksum error!", 20},
                                           UnplugCase{2 + 19 * 35, "Firmware version error!", 35}));

TEST(KernelDialog, SilentDeviceShowsAsUnknownInBoundedTime) {
    sim::Faults faults = DeviceAt(0x0122);
    faults.neverAnswer = true;
    PluggedDevice device(faults);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(PumpUntil([&] { return Text(dlg->m_editDeviceName) == "Unknow device !"; }));
    EXPECT_FALSE(dlg->GetDlgItem(IDC_UPDATE)->IsWindowEnabled());
    EXPECT_TRUE(PumpUntil([&] { return KeepAlives(device) >= 1; }))
        << "a device that takes reports stays held";
    dlg.End(testsupport::EndBy::Close);
}

TEST(KernelDialog, DeviceFallingSilentEndsTheUpdateInBoundedTime) {
    PluggedDevice device(DeviceAt(0x0122));
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(PumpUntil([&] { return Recognised(*dlg); }));
    sim::Faults faults = DeviceAt(0x0122);
    faults.neverAnswer = true;
    SetFaultsForUpdate(*dlg, device, faults);

    // The version request is taken and never answered: the update ends at its first step
    // once the read bound has run out, and the device has received nothing else.
    const size_t before = device.loader.Device().OutputCount();
    MessageBoxRecorder boxes;
    ClickUpdate(*dlg, 120);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].text, "Device version Read Error!");
    const std::vector<Report> update = CommandsAfter(device, before);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_TRUE(IsCommand(update[0], CMD_READ_VERSION));
    dlg.End(testsupport::EndBy::Close);
}

} // namespace
