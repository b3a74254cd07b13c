// The main-thread check that every entry point of a main-thread class makes
// (foundation::dispatchPreconditionOnMain with a literal name), beside the
// cheapest checked entry point, a layer's z position, and the loop alone. The
// ratio, printed last, is one check's time over a goal of 2 ns: at most 1
// means the check costs no measurable time beside the work of any call that
// makes it.

#include <benchmark/benchmark.h>
#include "bench/RatioReporter.hpp"

#include <memory>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"

namespace {

void BM_MainThreadCheck(benchmark::State& state) {
    for (auto _ : state) {
        foundation::dispatchPreconditionOnMain("CALayer.setZPosition");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MainThreadCheck);

void BM_EmptyLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(BM_EmptyLoop);

void BM_CheckedLayerSetter(benchmark::State& state) {
    auto layer = quartzcore::CALayer::layer();
    double z = 0;
    for (auto _ : state) {
        layer->setZPosition(z);
        z = z > 100 ? 0 : z + 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CheckedLayerSetter);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"Main-thread check / 2 ns", {"BM_MainThreadCheck"}, {}, 2e-9, true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
