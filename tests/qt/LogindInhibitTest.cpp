// SPDX-License-Identifier: MIT
// The window's update asks logind, through the program's own inhibitor, to hold shutdown and
// sleep off: run under a stand-in logind on a bus of the test's own (under-logind.sh), the lock
// is listed with the reason while the blocks are written, was taken right before the first
// erase and released right after the last block, and is gone by the time the closing message
// shows.
#include "qttest/WindowOnBus.h"

#include "testsupport/Wire.h"

#include "update/Inhibitor.h"
#include "update/Payload.h"

#include <QTest>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace qttest;

namespace {

constexpr char WHO[] = "tarvex-qt-logind-test";

// The locks logind lists, as "what|who|why|mode"; one "error: ..." line when it cannot be asked.
std::vector<std::string> ListedLocks() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return {"error: no system bus"};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::vector<std::string> locks;
    if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "ListInhibitors", &error, &reply,
                           "") < 0) {
        locks.push_back(std::string("error: ") + (error.message ? error.message : "no answer"));
    } else if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
        const char *what, *who, *why, *mode;
        unsigned uid, pid;
        while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0)
            locks.push_back(std::string(what) + "|" + who + "|" + why + "|" + mode);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return locks;
}

// The program's inhibitor, with each hold also noted against the bus's traffic.
class NotedSystemInhibitor final : public tarvex::Inhibitor {
public:
    explicit NotedSystemInhibitor(sim::RecordingInhibitor& noted)
        : m_system(tarvex::MakeSystemInhibitor(WHO)), m_noted(noted) {}

    tarvex::InhibitResult Inhibit() override {
        auto both = std::make_unique<Both>();
        tarvex::InhibitResult system = m_system->Inhibit();
        if (!system.hold) return system;
        both->system = std::move(system.hold);
        both->noted = m_noted.Inhibit().hold; // released first, with the lock still held
        return {std::move(both), {}};
    }

private:
    struct Both final : tarvex::Inhibition {
        std::unique_ptr<tarvex::Inhibition> system;
        std::unique_ptr<tarvex::Inhibition> noted;
        ~Both() override { noted.reset(); }
    };
    std::unique_ptr<tarvex::Inhibitor> m_system;
    sim::RecordingInhibitor& m_noted;
};

using WindowUnderLogind = FrozenWindowOnBus;

TEST_F(WindowUnderLogind, HoldsShutdownAndSleepOffWhileTheBlocksAreWritten) {
    ASSERT_EQ(ListedLocks(), std::vector<std::string>{}) << "no stand-in logind on this bus";
    sim::Faults fullSpeed = UpdatableDevice();
    fullSpeed.reportDelayUs = 100'000; // a millisecond on this bus's scale
    fullSpeed.answerDelayUs = 100'000;
    const sim::InterfaceId device = bus.PlugDevice(fullSpeed);
    NotedSystemInhibitor asked(inhibitor);
    Open(asked);
    ShowRecognised();
    std::vector<std::string> listedAtTheBox{"not shown"};
    ModalWatch watch([&](QWidget* box) {
        listedAtTheBox = ListedLocks();
        return ModalWatch::PressOk(box);
    });

    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([this] { return Bar()->value() >= 3; }));
    const std::string lock =
        std::string("shutdown:sleep|") + WHO + "|Updating the device's firmware|block";
    EXPECT_EQ(ListedLocks(), std::vector<std::string>{lock});
    ASSERT_TRUE(PumpUntil([this] { return !Window().IsUpdating(); }));

    EXPECT_EQ(listedAtTheBox, std::vector<std::string>{});
    const auto traffic = bus.Traffic();
    const auto holds = inhibitor.Holds();
    ASSERT_EQ(holds.size(), 1u);
    const auto firstErase = std::find_if(traffic.begin(), traffic.end(), [](const auto& t) {
        return testsupport::IsWriteOf(t, tarvex::CMD_ROM_ERASE);
    });
    EXPECT_EQ(holds[0].takenAt, static_cast<std::size_t>(firstErase - traffic.begin()));
    ASSERT_TRUE(holds[0].releasedAt.has_value());
    // After the last block's checksum answer and the closing version request: the update's end.
    const auto lastChecksum = std::find_if(traffic.rbegin(), traffic.rend(), [](const auto& t) {
        return testsupport::IsChecksumRequest(t);
    });
    EXPECT_GT(*holds[0].releasedAt, static_cast<std::size_t>(traffic.rend() - lastChecksum));
    EXPECT_EQ(watch.Boxes().size(), 1u);
    const auto flash = bus.ReadFlash(device, tarvex::APP_FLASH_BASE,
                                     std::size_t{tarvex::BLOCK_COUNT} * tarvex::BLOCK_SIZE);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), tarvex::FIRMWARE_IMAGE));
}

} // namespace
