// SPDX-License-Identifier: MIT
// The release the commands are handed, in process on the simulated port: it is the one written,
// compared with and named.
#include "cli/Cli.h"

#include "testsupport/ReleaseTexts.h"
#include "testsupport/TestClock.h"

#include "sim/Checksum.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The commands take the release from the environment: the release handed over is the one the
// update writes and verify compares with, and every text names it, not the build's own.
TEST(HandedOverRelease, IsTheOneWrittenComparedAndNamed) {
    std::vector<std::uint8_t> image(tarvex::IMAGE_SIZE);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 5 + (i >> 10));
    std::array<std::uint32_t, tarvex::BLOCK_COUNT> checksums{};
    std::uint32_t sum = 0;
    for (std::size_t block = 0; block < checksums.size(); ++block) {
        checksums[block] =
            sim::Crc32(std::span(image).subspan(block * tarvex::BLOCK_SIZE, tarvex::BLOCK_SIZE));
        sum += checksums[block];
    }
    ASSERT_NE(checksums[0], tarvex::EXPECTED_CHECKSUMS[0]);

    sim::SimBus bus;
    sim::SimPort port{bus};
    cli::StopSignal stop;
    testsupport::TestClock clock;
    sim::Faults faults;
    faults.version = 0x0122;
    const sim::InterfaceId device = bus.PlugDevice(faults);
    std::ostringstream out;
    std::ostringstream err;
    cli::Environment env{port, clock, out, err, stop, "cli"};
    env.release = {std::span<const std::uint8_t, tarvex::IMAGE_SIZE>(image), checksums, 0x0200};
    const struct {
        std::vector<std::string> args;
        std::string out; // what standard output holds
    } cases[] = {
        {{"--version"}, " (release V2.00)\n"},
        {{"--help"}, "to the built-in release V2.00.\n"},
        {{"info"}, "\nRelease: V2.00\n"},
        {{"update"}, testsupport::ExpectedSuccessText(sum, "V2.00") + "\n"},
        {{"verify"}, "All 35 blocks match release V2.00.\n"},
        {{"verify", "--json"}, "\"release\":\"V2.00\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        out.str("");
        err.str("");
        EXPECT_EQ(cli::Run(c.args, env), cli::EXIT_DONE) << err.str();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    }
    EXPECT_EQ(bus.ReadFlash(device, tarvex::APP_FLASH_BASE, tarvex::IMAGE_SIZE), image);
}

} // namespace
