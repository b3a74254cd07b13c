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

inline void measureParseIntoValue(benchmark::State& state, const foundation::Data& bytes) {
    for (auto _ : state) {
        auto value = foundation::JSONSerialization::jsonObject(bytes);
        if (!value) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.count()));
}

}  // namespace quelmo::bench
