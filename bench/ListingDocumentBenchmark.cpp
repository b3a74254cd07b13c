// Decoding one page of 99 generated listings (the first lines of the local
// listing service's data set) into the listing document records, beside
// simdjson's DOM parse of the same bytes (the raw limit) and the parse into the
// platform's value tree (the layer the decoder reads). Run from the release build:
//   build/release/bin/ListingDocumentBenchmark

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"
#include "bench/JSONBaselines.hpp"
#include "bench/RatioReporter.hpp"

namespace {

using foundation::Data;

// {"listings":[…]} of the first 99 entries, with the host placeholder filled in as the service does.
const Data& page() {
    static const Data* data = [] {
        gzFile file = gzopen(QUELMO_LISTING_DATA "/listings.tsv.gz", "rb");
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", QUELMO_LISTING_DATA "/listings.tsv.gz");
            std::exit(1);
        }
        std::string text;
        char buffer[1 << 16];
        int read = 0;
        while ((read = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(read));
        gzclose(file);
        std::string body = "{\"listings\":[";
        std::size_t start = 0;
        for (int count = 0; count < 99 && start < text.size(); ++count) {
            auto end = text.find('\n', start);
            std::string_view line(text.data() + start, end - start);
            start = end + 1;
            std::string entry(line.substr(line.rfind('\t') + 1));
            for (std::size_t at; (at = entry.find("{root}")) != std::string::npos;) {
                entry.replace(at, 6, "http://127.0.0.1:8080");
            }
            body += (count ? "," : "") + entry;
        }
        body += "]}";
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
