// SPDX-License-Identifier: MIT
// The Windows command line, x86_64 and i686, under Wine against a virtual device behind the real
// hidraw driver. Wine's HID bus driver presents the hidraw node to Windows programs, so the
// Windows port walks it with SetupAPI and moves its reports with overlapped file I/O exactly as
// on Windows: the walk, the identification, a whole update, verify, a wrong block checksum, a
// device pulled out mid-update, the port's calls on a pulled-out device and a device that never
// answers. Each case has a Wine session of its own.
#include "GuestDevices.h"
#include "testsupport/ReleaseTexts.h"

#include "device/Protocol.h"
#include "monitor/MonitorEvent.h"
#include "update/Payload.h"
#include "update/UpdateSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A command that has not ended by then hangs: a whole update takes from a few seconds to a
// minute under Wine in this guest, with the host's load, and a Wine process seconds to start.
constexpr auto kHangGuard = 300s;
// A session's start takes up to a minute here, and its device driver host installs the devices
// it finds on the way; the first command of a session waits for the device with the program's
// own --wait.
const std::string kWaitForDevice = "120";

struct WordSize {
    const char* name;
    const char* folder; // in the guest's root, put there by run-wine-test.sh
    const char* loader; // Wine's loader of this word size
};

void PrintTo(const WordSize& size, std::ostream* out) {
    *out << size.name;
}

struct WineRun {
    int code = -1; // the Windows program's exit code; -1 when it did not end by itself
    std::string out;
    std::string err;
    Clock::duration took{};
};

std::string Text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    // Console output of a Windows program ends its lines with CR LF.
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// One of the word size's programs started under Wine, its output kept under its own name.
struct WineProcess {
    pid_t pid = -1;
    std::string program;
    std::string label;
    std::string outPath;
    std::string errPath;
    Clock::time_point start;
};

WineProcess StartWindowsProgram(const WordSize& size, const std::string& name,
                                const std::vector<std::string>& args,
                                const std::string& runName = "cli") {
    WineProcess process;
    process.program = std::string(size.folder) + "/" + name;
    process.label = std::string(size.name) + " " + name + " " + args.front();
    process.outPath = "/tmp/" + runName + "-out";
    process.errPath = "/tmp/" + runName + "-err";
    std::vector<std::string> argv = {size.loader, process.program};
    argv.insert(argv.end(), args.begin(), args.end());
    process.start = Clock::now();
    process.pid = fork();
    if (process.pid == 0) {
        const int out = open(process.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(process.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> cargs;
        for (std::string& a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    return process;
}

// Whether it is still running: not ended, or ended and not yet waited for.
bool IsRunning(const WineProcess& process) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

// Waits for it to end, killing it at the guard.
WineRun WaitWindowsProgram(const WineProcess& process) {
    WineRun run;
    if (process.pid < 0) return run;
    int status = 0;
    while (waitpid(process.pid, &status, WNOHANG) == 0) {
        if (Clock::now() - process.start > kHangGuard) {
            kill(process.pid, SIGKILL);
            waitpid(process.pid, &status, 0);
            ADD_FAILURE() << process.program << " did not end within the guard";
            status = -1;
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    run.took = Clock::now() - process.start;
    if (status != -1 && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    run.out = Text(process.outPath);
    run.err = Text(process.errPath);
    std::printf("[ wine     ] %s: exit %d in %.1f s\n", process.label.c_str(), run.code,
                std::chrono::duration<double>(run.took).count());
    return run;
}

// Runs one of the word size's programs under Wine with these arguments, killing it at the
// guard.
WineRun RunWindowsProgram(const WordSize& size, const std::string& name,
                          const std::vector<std::string>& args) {
    return WaitWindowsProgram(StartWindowsProgram(size, name, args));
}

WineRun RunCli(const WordSize& size, const std::vector<std::string>& args) {
    return RunWindowsProgram(size, "tarvex-updater-cli.exe", args);
}

// One Wine session for one test, started once the test's device is plugged in: winebus lists
// /dev/hidraw* when it starts, while a node that appears later, seen through inotify, does not
// reliably become a Windows device in this guest. A Windows process that only sleeps keeps
// wineserver and the device driver host up between the commands; the session ends with the test.
class WineSession {
public:
    WineSession() {
        m_keeper = fork();
        if (m_keeper == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl(kWine64, kWine64, "/win64/tarvex-wine-keeper.exe", nullptr);
            _exit(127);
        }
        // The keeper is the session's first process, so the session is its own and not the
        // first command's; that command starts once the session's start is under way, and
        // waits for the rest of it by itself.
        std::this_thread::sleep_for(2s);
    }
    ~WineSession() {
        const pid_t killer = fork();
        if (killer == 0) {
            execl(kWineServer, kWineServer, "-k", nullptr);
            _exit(127);
        }
        if (killer > 0) waitpid(killer, nullptr, 0);
        if (m_keeper > 0) {
            kill(m_keeper, SIGKILL);
            waitpid(m_keeper, nullptr, 0);
        }
        // wineserver -k returns before the server has gone; -w waits for it.
        const pid_t waiter = fork();
        if (waiter == 0) {
            execl(kWineServer, kWineServer, "-w", nullptr);
            _exit(127);
        }
        if (waiter > 0) waitpid(waiter, nullptr, 0);
    }
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

private:
    static constexpr const char* kWine64 = "/usr/lib/wine/wine64";
    static constexpr const char* kWineServer = "/usr/lib/wine/wineserver64";
    pid_t m_keeper = -1;
};

// A device at V1.22 that reports the release's version once the release is on it.
sim::Faults UpdatableDevice() {
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.releaseImage = tarvex::BuiltInRelease().image;
    faults.releaseVersion = tarvex::FILE_VERSION;
    return faults;
}

// The lines of `list` that name the device; Wine's own virtual mouse and keyboard have other
// ids and never show.
std::vector<std::string> DeviceLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class WineCli : public ::testing::TestWithParam<WordSize> {};

TEST_P(WineCli, ListsIdentifiesUpdatesAndVerifiesTheDevice) {
    guest::PluggedDevice device(UpdatableDevice());
    ASSERT_FALSE(device.node.empty());
    WineSession session;

    const WineRun list = RunCli(GetParam(), {"list", "--wait", kWaitForDevice});
    EXPECT_EQ(list.code, 0) << list.err;
    const std::vector<std::string> lines = DeviceLines(list.out);
    ASSERT_EQ(lines.size(), 1u) << list.out;
    // Wine names the interface as Windows does, with the HID class's interface id.
    EXPECT_TRUE(StartsWith(lines[0], "\\\\?\\hid#vid_0483&pid_df66")) << lines[0];
    EXPECT_NE(lines[0].find("{4d1e55b2-f16f-11cf-88cb-001111000030}"), std::string::npos)
        << lines[0];
    EXPECT_TRUE(EndsWith(lines[0], "  0483:DF66  V1.22  mode 0x96  recognised")) << lines[0];
    const std::string path = lines[0].substr(0, lines[0].find("  "));

    const WineRun info = RunCli(GetParam(), {"info", "--device", path});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out, std::string("Device:  ") + tarvex::DEVICE_NAME_TEXT + "\nPath:    " + path +
                            "\nVersion: V1.22\nMode:    0x96\nRelease: " +
                            testsupport::BUILT_IN_RELEASE + "\n");

    const WineRun update = RunCli(GetParam(), {"update"});
    EXPECT_EQ(update.code, 0) << update.err;
    EXPECT_EQ(update.out, testsupport::ExpectedSuccessText() + "\n");
    const std::size_t size = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    EXPECT_EQ(device.loader.ReadFlash(tarvex::APP_FLASH_BASE, size),
              std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE, tarvex::FIRMWARE_IMAGE + size))
        << "not all 35 blocks hold the release";
    EXPECT_EQ(device.loader.Programs(), unsigned{tarvex::BLOCK_COUNT});

    const WineRun verify = RunCli(GetParam(), {"verify"});
    EXPECT_EQ(verify.code, 0) << verify.err;
}

TEST_P(WineCli, WrongChecksumOfOneBlockFailsTheUpdate) {
    sim::Faults faults = UpdatableDevice();
    faults.wrongChecksumBlock = 2;
    guest::PluggedDevice device(faults);
    ASSERT_FALSE(device.node.empty());
    WineSession session;

    const WineRun update = RunCli(GetParam(), {"update", "--wait", kWaitForDevice});
    EXPECT_EQ(update.code, 3) << update.out << update.err;
    EXPECT_NE(update.err.find("Checksum error!"), std::string::npos) << update.err;
    EXPECT_EQ(update.out.find("Update and Verify OK!"), std::string::npos) << update.out;
}

TEST_P(WineCli, DevicePulledOutMidUpdateEndsItAndIsGone) {
    sim::Faults faults = UpdatableDevice();
    faults.unplugAfterReports = 200; // inside the 12th block's data reports
    guest::PluggedDevice device(faults);
    ASSERT_FALSE(device.node.empty());
    WineSession session;

    const WineRun update = RunCli(GetParam(), {"update", "--wait", kWaitForDevice});
    EXPECT_EQ(update.code, 3) << update.out << update.err;
    EXPECT_EQ(update.out.find("Update and Verify OK!"), std::string::npos) << update.out;
    EXPECT_FALSE(device.loader.IsPlugged());

    const WineRun list = RunCli(GetParam(), {"list"});
    EXPECT_EQ(list.code, 2) << list.out << list.err;
    EXPECT_EQ(list.err, "No device found.\n");
}

// A handle to a device that has gone: every later write and read fails as Gone, which the update
// turns into its step's error and the monitor into a loss. The port's probe
// (tests/windows/wine-guest) exchanges version requests with the device until a call fails;
// the device is pulled out once it has taken the first one.
TEST_P(WineCli, PortCallsOnAPulledOutDeviceAreGone) {
    guest::PluggedDevice device(guest::DeviceAt(0x0122));
    ASSERT_FALSE(device.node.empty());
    WineSession session;
    std::thread pullOut([&] {
        const auto until = Clock::now() + kHangGuard;
        while (device.loader.Device().OutputCount() == 0 && Clock::now() < until)
            std::this_thread::sleep_for(20ms);
        device.loader.Unplug();
    });
    const WineRun probe =
        RunWindowsProgram(GetParam(), "tarvex-wine-port-probe.exe", {kWaitForDevice});
    pullOut.join();
    std::printf("[ wine     ] %s port probe:\n%s", GetParam().name, probe.out.c_str());
    EXPECT_EQ(probe.code, 0) << probe.out << probe.err;
    EXPECT_NE(probe.out.find("write: gone ("), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("read: gone ("), std::string::npos) << probe.out;
}

// Two of our programs, one of each word size, and one device: while the first updates it, the
// second finds it busy, says so and sends it nothing, and the first's update ends as it would
// alone. The device answers slowly, so that the first holds it for longer than the second takes
// to start under Wine.
TEST_P(WineCli, ASecondProgramOfEitherWordSizeFindsTheDeviceBusy) {
    sim::Faults faults = UpdatableDevice();
    faults.reportDelayUs = 1000;
    faults.answerDelayUs = 300000;
    guest::PluggedDevice device(faults);
    ASSERT_FALSE(device.node.empty());
    WineSession session;
    const WineRun list = RunCli(GetParam(), {"list", "--wait", kWaitForDevice});
    ASSERT_EQ(list.code, 0) << list.err;
    const std::string path = list.out.substr(0, list.out.find("  "));
    // The list has identified the device: the first program's own reports come after these.
    const std::size_t listed = device.loader.Device().OutputCount();

    const WineProcess first =
        StartWindowsProgram(GetParam(), "tarvex-updater-cli.exe", {"update", "--force"}, "first");
    const auto until = Clock::now() + kHangGuard;
    while (device.loader.Device().OutputCount() == listed && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    const std::size_t before = device.loader.Device().OutputCount();
    ASSERT_GT(before, listed) << "the first program never reached the device";

    const WordSize other = std::string(GetParam().name) == "x86_64"
                               ? WordSize{"i686", "/win32", "/usr/lib/wine/wine"}
                               : WordSize{"x86_64", "/win64", "/usr/lib/wine/wine64"};
    const WineRun second = RunCli(other, {"update", "--force"});
    const bool firstStillWriting = IsRunning(first);
    EXPECT_EQ(second.code, 2) << second.out << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(StartsWith(second.err, "No access to " + path + " (busy): ")) << second.err;

    const WineRun firstRun = WaitWindowsProgram(first);
    ASSERT_TRUE(firstStillWriting) << "the first ended before the second met it";
    EXPECT_EQ(firstRun.code, 0) << firstRun.err;
    const std::size_t size = std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE;
    EXPECT_EQ(device.loader.ReadFlash(tarvex::APP_FLASH_BASE, size),
              std::vector<std::uint8_t>(tarvex::FIRMWARE_IMAGE, tarvex::FIRMWARE_IMAGE + size));
    // The device took the list's identification and one update's reports, nothing more: the
    // version requests are the identification's, the update's gate and its closing one.
    unsigned versionRequests = 0;
    for (const sim::uhid::Report& r : device.loader.Device().Outputs())
        versionRequests += r.data[0] == 0xA5 && r.data[1] == tarvex::CMD_READ_VERSION;
    EXPECT_EQ(versionRequests, 1u + 3u);
}

TEST_P(WineCli, SilentDeviceGivesAReadErrorWithinTheBound) {
    sim::Faults faults = guest::DeviceAt(0x0122);
    faults.neverAnswer = true;
    guest::PluggedDevice device(faults);
    ASSERT_FALSE(device.node.empty());
    WineSession session;

    // Listed once Wine shows it: it is opened, but gives no version.
    const WineRun list = RunCli(GetParam(), {"list", "--wait", kWaitForDevice});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("  0483:DF66  no answer"), std::string::npos) << list.out;
    // What a run of the program costs here without any read from the device.
    const WineRun start = RunCli(GetParam(), {"--version"});
    ASSERT_EQ(start.code, 0) << start.err;

    const WineRun info = RunCli(GetParam(), {"info"});
    EXPECT_EQ(info.code, 3) << info.out << info.err;
    EXPECT_NE(info.err.find("Device version Read Error!"), std::string::npos) << info.err;
    // Identification waits three times, each within its bound: the version's read, the wait
    // for that answer before the checksum request (it may still come late), and the checksum's
    // read. The margin is for the walk and the start of a Wine process in software emulation.
    const auto limit =
        start.took + 2 * tarvex::REPORT_READ_TIMEOUT + tarvex::LATE_ANSWER_WAIT + 15s;
    EXPECT_LT(info.took, limit) << "the reads were not bounded";
    EXPECT_EQ(device.loader.Device().InputCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothWordSizes, WineCli,
                         ::testing::Values(WordSize{"x86_64", "/win64", "/usr/lib/wine/wine64"},
                                           WordSize{"i686", "/win32", "/usr/lib/wine/wine"}),
                         [](const ::testing::TestParamInfo<WordSize>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
