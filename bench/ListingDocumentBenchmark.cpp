// Decoding one page of 99 generated listings (the first lines of the local
// listing service's data set) into the listing document records, beside
// simdjson's DOM parse of the same bytes (the raw limit) and the parse into the
// platform's value tree (the layer the decoder reads). Run from the release build:
//   build/release/bin/ListingDocumentBenchmark

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"
#include "TestSupport/ListingService.hpp"
#include "bench/JSONBaselines.hpp"
#include "bench/RatioReporter.hpp"

namespace {

using foundation::Data;

// {"listings":[…]} of the first 99 entries, with the host placeholder filled in as the service does.
const Data& page() {
    static const Data* data = [] {
        auto body = quelmo::test::listingsDocumentOfDataFile(QUELMO_LISTING_DATA "/listings.tsv.gz", 99);
        if (body.empty()) {
            std::fprintf(stderr, "cannot read %s\n", QUELMO_LISTING_DATA "/listings.tsv.gz");
            std::exit(1);
        }
        return new Data(body);
    }();
    return *data;
}

void BM_SimdjsonDOM(benchmark::State& state) { quelmo::bench::measureSimdjsonDOM(state, page()); }

void BM_ParseIntoValue(benchmark::State& state) { quelmo::bench::measureParseIntoValue(state, page()); }

void BM_DecodeListingDocument(benchmark::State& state) {
    const Data& bytes = page();
    foundation::JSONDecoder decoder;
    std::size_t listings = 0;
    for (auto _ : state) {
        auto document = decoder.decode<quelmodal::ListingsResponse>(bytes);
        if (!document) {
            state.SkipWithError(foundation::describeCodingError(*document.error()).c_str());
            break;
        }
        listings = document.value().listings.size();
        benchmark::DoNotOptimize(document);
    }
    state.counters["listings"] = static_cast<double>(listings);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.count()));
}

}  // namespace

BENCHMARK(BM_SimdjsonDOM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseIntoValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeListingDocument)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"Listing records / value tree", {"BM_DecodeListingDocument"}, {"BM_ParseIntoValue"}},
        {"Listing records / simdjson DOM", {"BM_DecodeListingDocument"}, {"BM_SimdjsonDOM"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
