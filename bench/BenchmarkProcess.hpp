#pragma once
// What every benchmark program does before it measures: the process prepared as
// the tests prepare theirs, with the build's programs found beside it, and the
// local listing service started where the benchmark talks to it.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace quelmo::bench {

/// Prepares the process; the build's programs are found in QUELMO_BIN_DIR, else beside the benchmarks.
inline void prepareBenchmarkProcess() {
    // As in the tests: no benchmark reaches a host but this machine, nor the programs it starts.
    ::setenv("QUELMO_NETWORK", "loopback", 1);
    auto& info = foundation::ProcessInfo::processInfo();
    if (!info.environmentValue("QUELMO_BIN_DIR")) info.setEnvironmentOverride("QUELMO_BIN_DIR", QUELMO_BENCH_BIN_DIR);
    quelmo::test::prepareProcess();
}

/// Prepares the process and starts the local listing service over `dataSet`; null, with the reason
/// printed, when it does not start.
inline std::shared_ptr<quelmo::test::ListingService> startBenchmarkService(
    quelmo::test::ListingService::DataSet dataSet = quelmo::test::ListingService::DataSet::small) {
    prepareBenchmarkProcess();
    auto started = quelmo::test::ListingService::start(dataSet);
    if (!started.ok()) {
        std::fprintf(stderr, "the listing service did not start: %s\n", started.error()->localizedDescription().c_str());
        return nullptr;
    }
    return started.value();
}

}  // namespace quelmo::bench
