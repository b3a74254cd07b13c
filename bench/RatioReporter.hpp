#pragma once
// The console report followed by ratios of measured times, so a benchmark shows
// a layer's cost over its baseline as one number.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quelmo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    /// Prints "<label>: <sum of numerators' times / sum of denominators' times>".
    struct Ratio {
        std::string label;
        std::vector<std::string> numerators;
        std::vector<std::string> denominators;
    };

    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& ratio : ratios_) {
            double numerator = 0, denominator = 0;
            if (!sum(ratio.numerators, numerator) || !sum(ratio.denominators, denominator) || denominator <= 0) continue;
            std::printf("%s: %.2f\n", ratio.label.c_str(), numerator / denominator);
        }
    }

private:
    // False when a named benchmark did not run (filtered out or failed).
    bool sum(const std::vector<std::string>& names, double& total) const {
        for (const auto& name : names) {
            auto it = times_.find(name);
            if (it == times_.end()) return false;
            total += it->second;
        }
        return true;
    }

    std::vector<Ratio> ratios_;
    std::map<std::string, double> times_;
};

}  // namespace quelmo::bench
