// The listing service's own work for one search (filter, sort and the join of a
// page of 20 hits) over its 3,000 listings, in process: rentals of six
// categories within a rent range and inside a polygon, sorted by tier. Beside
// it, the raw limit: a brute-force scan over flat structs read once at start,
// with the same conditions, order and page. Run from the release build:
//   build/release/bin/ListingSearchBenchmark

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/RatioReporter.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingSearch.hpp"
#include "tools/listing-service/Places.hpp"

namespace {

using namespace listingservice;

constexpr std::string_view kRoot = "http://127.0.0.1:8080";
constexpr std::size_t kPage = 20;
const std::vector<std::string> kCategories = {"FLAT", "APARTMENT", "ATTIC", "DUPLEX", "STUDIO", "MAISONETTE"};
const std::vector<GeoPoint> kPolygon = {{44.3, -29.0}, {44.8, -30.5}, {45.3, -29.0}, {44.9, -27.5}, {44.4, -27.8}};

struct Loaded {
    ListingData listings;
    Places places;
};

const Loaded& loaded() {
    static const Loaded* data = [] {
        std::string error;
        auto listings = ListingData::load(QUELMO_LISTING_DATA, ListingDataSet::full, error);
        auto places = Places::load(QUELMO_LISTING_DATA, error);
        if (!listings || !places) {
            std::fprintf(stderr, "cannot load the listing data: %s\n", error.c_str());
            std::exit(1);
        }
        return new Loaded{std::move(*listings), std::move(*places)};
    }();
    return *data;
}

SearchFilter searchFilter() {
    SearchFilter filter;
    filter.offerType = "RENT";
    filter.categories = kCategories;
    filter.ranges.push_back({"monthlyRent", SearchRange{1000.0, 4000.0}});
    filter.polygons.push_back(kPolygon);
    return filter;
}

std::string joinedPage(const std::vector<std::string_view>& hits, std::size_t total) {
    std::string answer = "{\"from\":0,\"size\":20,\"total\":" + std::to_string(total) + ",\"results\":[";
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i > 0) answer += ',';
        appendWithRoot(answer, hits[i], kRoot);
    }
    return answer + "]}";
}

void BM_ServiceSearch(benchmark::State& state) {
    const auto& data = loaded();
    const auto filter = searchFilter();
    std::size_t total = 0;
    for (auto _ : state) {
        const auto page = searchListingsPage(data.listings, data.places, filter, SearchOrder{}, 0, kPage);
        std::string answer = "{\"from\":0,\"size\":20,\"total\":" + std::to_string(page.total) + ",\"results\":[";
        for (std::size_t i = 0; i < page.listings.size(); ++i) {
            if (i > 0) answer += ',';
            data.listings.appendHit(answer, *page.listings[i], kRoot);
        }
        answer += "]}";
        total = page.total;
        benchmark::DoNotOptimize(answer);
    }
    state.counters["matches"] = static_cast<double>(total);
}
BENCHMARK(BM_ServiceSearch)->Unit(benchmark::kMicrosecond);

// The raw limit's listings: what this search reads, as small numbers.
struct FlatListing {
    bool rent = false;
    bool deleted = false;
    bool hasPosition = false;
    bool hasRent = false;
    std::uint64_t categories = 0;  // bit n: kCategories[n]
    double latitude = 0, longitude = 0, monthlyRent = 0;
    int tier = 0;
    std::int64_t createdAt = 0;
    std::string_view id;
    std::string hit;
};

std::vector<FlatListing> flatListings() {
    std::vector<FlatListing> flat;
    for (const auto& record : loaded().listings.records()) {
        const auto& index = record.index;
        FlatListing f;
        f.rent = index.offerType == "RENT";
        f.deleted = index.deleted;
        for (const auto& category : index.categories) {
            auto at = std::find(kCategories.begin(), kCategories.end(), category);
            if (at != kCategories.end()) f.categories |= std::uint64_t{1} << (at - kCategories.begin());
        }
        f.hasPosition = index.latitude && index.longitude;
        if (f.hasPosition) {
            f.latitude = *index.latitude;
            f.longitude = *index.longitude;
        }
        f.hasRent = index.monthlyRent.has_value();
        f.monthlyRent = index.monthlyRent.value_or(0);
        f.tier = index.tier == "PREMIUM" ? 3 : index.tier == "TOP" ? 2 : index.tier == "BASIC" ? 1 : 0;
        f.createdAt = index.createdAt;
        f.id = record.id;
        f.hit = loaded().listings.hit(record);
        flat.push_back(f);
    }
    return flat;
}

bool insidePolygon(double y, double x) {
    bool inside = false;
    for (std::size_t i = 0, j = kPolygon.size() - 1; i < kPolygon.size(); j = i++) {
        const auto [yi, xi] = kPolygon[i];
        const auto [yj, xj] = kPolygon[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

void BM_FlatScan(benchmark::State& state) {
    const auto flat = flatListings();
    const std::uint64_t wanted = (std::uint64_t{1} << kCategories.size()) - 1;
    std::size_t total = 0;
    for (auto _ : state) {
        std::vector<const FlatListing*> matches;
        for (const auto& f : flat) {
            if (f.deleted || !f.rent || !(f.categories & wanted) || !f.hasRent || f.monthlyRent < 1000 ||
                f.monthlyRent > 4000 || !f.hasPosition || !insidePolygon(f.latitude, f.longitude))
                continue;
            matches.push_back(&f);
        }
        std::sort(matches.begin(), matches.end(), [](const FlatListing* a, const FlatListing* b) {
            if (a->tier != b->tier) return a->tier > b->tier;
            if (a->createdAt != b->createdAt) return a->createdAt > b->createdAt;
            return a->id < b->id;
        });
        std::vector<std::string_view> hits;
        for (std::size_t i = 0; i < matches.size() && i < kPage; ++i) hits.push_back(matches[i]->hit);
        auto answer = joinedPage(hits, matches.size());
        total = matches.size();
        benchmark::DoNotOptimize(answer);
    }
    state.counters["matches"] = static_cast<double>(total);
}
BENCHMARK(BM_FlatScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"Service search / flat scan", {"BM_ServiceSearch"}, {"BM_FlatScan"}, 0, true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
