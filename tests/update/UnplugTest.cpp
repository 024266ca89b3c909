// The device pulled out after each one of the 774 transfers of a complete update in turn:
// every run ends with the message of the step that was under way, nothing hangs, the monitor
// sees the loss, and once the device is back a second update succeeds.
#include "UpdateFixture.h"

using namespace testsupport;

namespace {

// The message that ends an update whose transfer number n (from 1) is the first to fail.
std::vector<std::string> MessagesByTransfer() {
    std::vector<std::string> messages;
    auto add = [&](int count, const char* message) {
        messages.insert(messages.end(), count, message);
    };
    add(2, "Device version Read Error!");
    for (DWORD block = 0; block < BLOCK_COUNT; ++block) {
        add(2, "Device Rom Erase error!");
        add(16, "Device Rom Update error!");
        add(2, "Device Rom Write error!");
        add(1, "Device Checksum Read error!");
        add(1, "Checksum error!");
    }
    add(2, "Firmware version error!");
    return messages;
}

class UnplugTest : public UpdateFixture {};

TEST_F(UnplugTest, UnplugAfterEveryTransferOfAnUpdate) {
    const std::vector<std::string> messages = MessagesByTransfer();
    ASSERT_EQ(messages.size(), 774u);
    StartWithDevice();

    for (unsigned gone = 1; gone <= messages.size(); ++gone) {
        SCOPED_TRACE("device gone after transfer " + std::to_string(gone));
        sim::Faults faults = DeviceFaults();
        faults.unplugAfterTransfers = gone;
        const std::size_t shown = boxes.Boxes().size();
        RunUpdate(faults);

        ASSERT_EQ(boxes.Boxes().size(), shown + 1);
        const auto box = boxes.Boxes().back();
        if (gone < messages.size()) {
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.text, messages[gone]);
        } else {
            EXPECT_EQ(box.caption, "OK"); // gone after the last answer: the update was complete
        }

        // The monitor's next keep-alive fails and the window is cleared.
        ASSERT_TRUE(WaitForLoss());
        EXPECT_FALSE(UpdateEnabled());

        bus.SetFaults(device, DeviceFaults());
        bus.Replug(device);
        ASSERT_TRUE(WaitForRecognised());
    }

    RunUpdate();
    EXPECT_EQ(boxes.Boxes().back().text, SuccessText(TableSum()));
    EXPECT_EQ(Flash(),
              std::vector<BYTE>(g_firmwareImage, g_firmwareImage + sizeof g_firmwareImage));
}

// After a run that was cut off in the middle, a second update from the start succeeds.
TEST_F(UnplugTest, SecondUpdateSucceedsAfterAnInterruptedOne) {
    StartWithDevice();
    for (unsigned gone : {1u, 9u, 400u, 773u}) {
        SCOPED_TRACE("device gone after transfer " + std::to_string(gone));
        sim::Faults faults = DeviceFaults();
        faults.unplugAfterTransfers = gone;
        RunUpdate(faults);
        ASSERT_TRUE(WaitForLoss());
        bus.SetFaults(device, DeviceFaults());
        bus.Replug(device);
        ASSERT_TRUE(WaitForRecognised());

        RunUpdate();
        EXPECT_EQ(boxes.Boxes().back().caption, "OK");
        EXPECT_EQ(Flash(),
                  std::vector<BYTE>(g_firmwareImage, g_firmwareImage + sizeof g_firmwareImage));
    }
}

} // namespace
