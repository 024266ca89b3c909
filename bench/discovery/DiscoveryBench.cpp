// SPDX-License-Identifier: MIT
// What the walk for the device costs as the number of HID interfaces grows: walks over the
// simulated port with the device behind n interfaces of other devices (which the listing
// leaves out), and behind n interfaces with the device's ids that refuse to open (which the
// walk tries one by one). Each walk lists once.
#include "device/BootLoaderLink.h"
#include "sim/SimBus.h"
#include "sim/SimPort.h"

#include <benchmark/benchmark.h>

namespace {

void Walks(benchmark::State& state, const sim::InterfaceSpec& before) {
    sim::SimBus bus;
    sim::SimPort port(bus);
    for (int i = 0; i < state.range(0); ++i)
        bus.Plug(before);
    bus.PlugDevice();
    tarvex::BootLoaderLink link(port);
    for (auto _ : state) {
        if (link.FindDevice() != tarvex::WalkResult::Found) state.SkipWithError("not found");
        link.Close();
    }
    const auto walks = static_cast<double>(state.iterations());
    state.counters["listings/walk"] = bus.Listings() / walks;
    state.counters["handles left"] = bus.OpenHandles();
}

void BM_WalkPastOtherDevices(benchmark::State& state) {
    Walks(state, sim::InterfaceSpec{0x1234, 0x0001, hid::Result::Ok});
}

void BM_WalkPastRefusals(benchmark::State& state) {
    sim::InterfaceSpec refusing = sim::DeviceSpec();
    refusing.openResult = hid::Result::NoAccess;
    Walks(state, refusing);
}

BENCHMARK(BM_WalkPastOtherDevices)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkPastRefusals)->Arg(0)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
