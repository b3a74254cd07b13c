// The parse baselines that the JSON benchmarks measure their decoders against:
// simdjson's DOM (the raw limit) and the parse into the platform's value tree.
#pragma once

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"

namespace quelmo::bench {

inline void measureSimdjsonDOM(benchmark::State& state, const foundation::Data& bytes) {
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        auto error = parser.parse(bytes.bytes(), bytes.count(), false).get(root);
        if (error) state.SkipWithError(simdjson::error_message(error));
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.count()));
}

// The parse into the value tree. simdjson's side frees nothing between parses (its parser
// keeps one document's buffers for the next), so to time the same work as it the tree is freed
// with the timer paused unless `timeTheFree`, which counts its freeing too (for comparing with
// layers that free what they build in their own loops).
inline void measureParseIntoValue(benchmark::State& state, const foundation::Data& bytes, bool timeTheFree = true) {
    for (auto _ : state) {
        auto value = foundation::JSONSerialization::jsonObject(bytes);
        if (!value) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
        if (!timeTheFree) {
            state.PauseTiming();
            value = foundation::Value();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.count()));
}

}  // namespace quelmo::bench
