// SPDX-License-Identifier: MIT
// The simulated bus's tests' fixture: a bus and its port, with commands and listings as the
// walk and the link make them.
#pragma once

#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simbustest {

using sim::SimBus;
using Report = hid::Report;

constexpr std::chrono::milliseconds kBound{2000};

inline Report Command(std::uint8_t code) {
    Report r{};
    r[1] = 0xA5;
    r[2] = code;
    r[3] = 0x5A;
    // The complement is computed as int, so the cast keeps only the low byte: 0xE1 gives 0x1E.
    r[4] = static_cast<std::uint8_t>(~code);
    return r;
}

inline sim::InterfaceSpec Other(std::uint16_t vendor, std::uint16_t product,
                                hid::Result openResult = hid::Result::Ok) {
    return {vendor, product, openResult};
}

class SimBusTest : public ::testing::Test {
protected:
    // Scaled waits keep timeouts short: a read bounded by kBound gives up after about 2 ms instead
    // of 2000.
    SimBusTest() { bus.SetTimeScale(0.001); }

    std::vector<std::string> ListPaths(std::uint16_t vendor, std::uint16_t product) {
        std::vector<std::string> paths;
        for (const auto& info : port.List(vendor, product))
            paths.push_back(info.path);
        return paths;
    }
    std::unique_ptr<hid::Interface> OpenDevice(sim::InterfaceId id) {
        hid::Opened opened = port.Open(bus.PathOf(id));
        // A failed expectation does not stop the test, so a refused open still returns its handle,
        // which callers must not dereference if null.
        EXPECT_EQ(opened.result, hid::Result::Ok);
        return std::move(opened.handle);
    }

    SimBus bus;
    // Built from bus, so it must stay declared after it; members are destroyed in reverse order,
    // port first.
    sim::SimPort port{bus};
};

} // namespace simbustest
