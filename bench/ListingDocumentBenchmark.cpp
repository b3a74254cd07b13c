// Decoding one page of 99 generated listings (the first lines of the local
// listing service's data set) into the listing document records, beside
// simdjson's DOM parse of the same bytes (the raw limit) and the parse into the
// platform's value tree (the layer the decoder reads); the same for a document of
// 990 listings, so that the cost's growth with the document shows beside the raw
// limit's. Run from the release build:
//   build/release/bin/ListingDocumentBenchmark

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"
#include "TestSupport/ListingService.hpp"
#include "bench/JSONBaselines.hpp"
#include "bench/RatioReporter.hpp"

namespace {

using foundation::Data;

// {"listings":[…]} of the first `count` entries, with the host placeholder filled in as the service does.
const Data& page(std::size_t count) {
    static std::map<std::size_t, Data> pages;
    auto it = pages.find(count);
    if (it != pages.end()) return it->second;
    auto body = quelmo::test::listingsDocumentOfDataFile(QUELMO_LISTING_DATA "/listings.tsv.gz", count);
    if (body.empty()) {
        std::fprintf(stderr, "cannot read %s\n", QUELMO_LISTING_DATA "/listings.tsv.gz");
        std::exit(1);
    }
    return pages.emplace(count, Data(body)).first->second;
}

void BM_SimdjsonDOM(benchmark::State& state, std::size_t count) {
    quelmo::bench::measureSimdjsonDOM(state, page(count));
}

void BM_ParseIntoValue(benchmark::State& state, std::size_t count) {
    quelmo::bench::measureParseIntoValue(state, page(count));
}

void BM_DecodeListingDocument(benchmark::State& state, std::size_t count) {
    const Data& bytes = page(count);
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

constexpr std::size_t kSizes[] = {99, 990};

std::string named(const char* benchmark, std::size_t count) {
    return std::string(benchmark) + "_" + std::to_string(count);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const std::size_t count : kSizes) {
        benchmark::RegisterBenchmark(named("BM_SimdjsonDOM", count).c_str(), BM_SimdjsonDOM, count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(named("BM_ParseIntoValue", count).c_str(), BM_ParseIntoValue, count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(named("BM_DecodeListingDocument", count).c_str(), BM_DecodeListingDocument, count)
            ->Unit(benchmark::kMicrosecond);
    }
    std::vector<quelmo::bench::RatioReporter::Ratio> ratios;
    for (const std::size_t count : kSizes) {
        const auto n = std::to_string(count);
        ratios.push_back({"Listing records / value tree, " + n + " listings",
                          {named("BM_DecodeListingDocument", count)},
                          {named("BM_ParseIntoValue", count)}});
    }
    ratios.push_back({"Listing records 990 / 99 listings", {named("BM_DecodeListingDocument", 990)},
                      {named("BM_DecodeListingDocument", 99)}});
    ratios.push_back({"simdjson DOM 990 / 99 listings", {named("BM_SimdjsonDOM", 990)}, {named("BM_SimdjsonDOM", 99)}});
    // The records over the raw limit at both sizes, last.
    for (const std::size_t count : kSizes) {
        ratios.push_back({"Listing records / simdjson DOM, " + std::to_string(count) + " listings",
                          {named("BM_DecodeListingDocument", count)},
                          {named("BM_SimdjsonDOM", count)}});
    }
    quelmo::bench::RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
