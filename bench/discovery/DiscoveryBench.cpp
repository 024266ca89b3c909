// What discovery costs as the number of HID interfaces grows: walks over the simulated bus
// with the device behind n other interfaces. The walk lists the interfaces once; beside it,
// the same walk with a fresh listing per member index shows what that would cost.
#include "device/Discovery.h"

#include "hid/HidApi.h"
#include "sim/SimBus.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

void PlugBus(int others) {
    sim::SimBus& bus = sim::SimBus::Instance();
    bus.Reset();
    for (int i = 0; i < others; ++i)
        bus.Plug({0x1234, static_cast<std::uint16_t>(i)});
    bus.PlugDevice();
}

void Report(benchmark::State& state) {
    const auto walks = static_cast<double>(state.iterations());
    state.counters["enumerations/walk"] = sim::SimBus::Instance().Enumerations() / walks;
}

void BM_Walk(benchmark::State& state) {
    PlugBus(static_cast<int>(state.range(0)));
    std::atomic<HANDLE> hDevice{nullptr};
    for (auto _ : state) {
        benchmark::DoNotOptimize(WalkForDevice(hDevice));
        CloseHandle(hDevice.exchange(nullptr));
    }
    Report(state);
}

// The walk with a fresh device-information set for every member index.
void BM_WalkListingPerIndex(benchmark::State& state) {
    PlugBus(static_cast<int>(state.range(0)));
    GUID hid;
    HidD_GetHidGuid(&hid);
    for (auto _ : state) {
        for (DWORD i = 0;; ++i) {
            HANDLE h = OpenHidInterface(&hid, i);
            if (!h) break;
            HIDD_ATTRIBUTES attributes{};
            if (HidD_GetAttributes(h, &attributes) && attributes.ProductID == 0xDF66) {
                CloseHandle(h);
                break;
            }
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
    }
    Report(state);
}

BENCHMARK(BM_Walk)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkListingPerIndex)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
