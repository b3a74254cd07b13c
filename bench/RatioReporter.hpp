#pragma once
// The console report followed by ratios of measured times, so a benchmark shows
// a layer's cost over its baseline as one number.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quelmo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    /// Prints "<label>: <sum of numerators' times / sum of denominators' times>";
    /// without denominators, over `limitSeconds` (a goal in time, not a baseline).
    /// Real time unless `cpuTime`, which suits single-threaded work on a machine
    /// whose other load would otherwise count as the benchmark's.
    struct Ratio {
        std::string label;
        std::vector<std::string> numerators;
        std::vector<std::string> denominators;
        double limitSeconds = 0;
        bool cpuTime = false;
    };

    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    /// With --benchmark_repetitions, a benchmark's median stands for it.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const auto& name = run.run_name.function_name;
            // In seconds, so benchmarks reported in different units compare.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Times times{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_.count(name)) {
                times_[name] = times;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[name] = times;
                medians_.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& ratio : ratios_) {
            double numerator = 0, denominator = 0;
            if (!sum(ratio.numerators, ratio.cpuTime, numerator) ||
                !sum(ratio.denominators, ratio.cpuTime, denominator))
                continue;
            if (ratio.denominators.empty()) denominator = ratio.limitSeconds;
            if (denominator <= 0) continue;
            std::printf("%s: %.2f\n", ratio.label.c_str(), numerator / denominator);
        }
    }

private:
    // False when a named benchmark did not run (filtered out or failed).
    bool sum(const std::vector<std::string>& names, bool cpuTime, double& total) const {
        for (const auto& name : names) {
            auto it = times_.find(name);
            if (it == times_.end()) return false;
            total += cpuTime ? it->second.cpu : it->second.real;
        }
        return true;
    }

    struct Times {
        double real = 0;
        double cpu = 0;
    };

    std::vector<Ratio> ratios_;
    std::map<std::string, Times> times_;
    std::set<std::string> medians_;
};

}  // namespace quelmo::bench
