// The listing service's own work for one search (filter, sort and the join of a
// page of 20 hits) over its 3,000 listings, in process: rentals of six
// categories within a rent range and inside a polygon, sorted by tier. Beside
// it, the raw limit: a brute-force scan over flat structs read once at start,
// with the same conditions, order and page. Both again over 30,000 listings
// made by the same generator, so that the search's growth shows beside the
// scan's. Run from the release build:
//   build/release/bin/ListingSearchBenchmark

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/RatioReporter.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingSearch.hpp"
#include "tools/listing-service/Places.hpp"

namespace {

using namespace listingservice;

// Both sides fill this root into their hits, the service through appendHit and the flat scan
// through appendWithRoot, so each pays for the same substitution.
constexpr std::string_view kRoot = "http://127.0.0.1:8080";
constexpr std::size_t kPage = 20;
// The order matters: a category's index is its bit in FlatListing::categories, so FLAT is bit 0
// and MAISONETTE bit 5. The mask in flatPage shifts by the list's size, so the list must stay
// below 64 entries.
const std::vector<std::string> kCategories = {"FLAT", "APARTMENT", "ATTIC", "DUPLEX", "STUDIO", "MAISONETTE"};
// Corners are latitude first, then longitude. The last corner isn't repeated, because
// insidePolygon joins it to the first.
const std::vector<GeoPoint> kPolygon = {{44.3, -29.0}, {44.8, -30.5}, {45.3, -29.0}, {44.9, -27.5}, {44.4, -27.8}};

struct Loaded {
    ListingData listings;
    Places places;
};

// The listings of `count` (3,000: the service's own data; 30,000: generated for the benchmark).
const Loaded& loaded(std::size_t count) {
    // Each set is loaded once and kept until the program ends. Map nodes don't move, so references
    // handed out earlier stay valid when the second set is added.
    static std::map<std::size_t, Loaded> sets;
    auto it = sets.find(count);
    if (it != sets.end()) return it->second;
    const std::string directory = count == 3000 ? QUELMO_LISTING_DATA : QUELMO_LISTING_DATA_30000;
    std::string error;
    auto listings = ListingData::load(directory, ListingDataSet::full, error);
    auto places = Places::load(directory, error);
    // The count check keeps a benchmark's name true: any count but 3000 reads the larger
    // directory, and a set of another size ends the run here.
    if (!listings || !places || listings->size() != count) {
        std::fprintf(stderr, "cannot load %zu listings from %s: %s\n", count, directory.c_str(), error.c_str());
        std::exit(1);
    }
    return sets.emplace(count, Loaded{std::move(*listings), std::move(*places)}).first->second;
}

// flatPage repeats these conditions by hand, with the rent bounds as literals, so a change here
// needs the same change there or the two sides measure different searches.
SearchFilter searchFilter() {
    SearchFilter filter;
    filter.offerType = "RENT";
    filter.categories = kCategories;
    filter.ranges.push_back({"monthlyRent", SearchRange{1000.0, 4000.0}});
    filter.polygons.push_back(kPolygon);
    return filter;
}

// Builds the flat scan's answer in the same form as servicePage. The size of 20 is written into
// the text in both places, so kPage can't change alone.
std::string joinedPage(const std::vector<std::string_view>& hits, std::size_t total) {
    std::string answer = "{\"from\":0,\"size\":20,\"total\":" + std::to_string(total) + ",\"results\":[";
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i > 0) answer += ',';
        appendWithRoot(answer, hits[i], kRoot);
    }
    return answer + "]}";
}

// One page's work apart from the loop, so that a profile can collect it alone
// (valgrind --toggle-collect='*servicePage*').
[[gnu::noinline]] std::string servicePage(const Loaded& data, const SearchFilter& filter, std::size_t& total) {
    const auto page = searchListingsPage(data.listings, data.places, filter, SearchOrder{}, 0, kPage);
    std::string answer = "{\"from\":0,\"size\":20,\"total\":" + std::to_string(page.total) + ",\"results\":[";
    for (std::size_t i = 0; i < page.listings.size(); ++i) {
        if (i > 0) answer += ',';
        data.listings.appendHit(answer, *page.listings[i], kRoot);
    }
    answer += "]}";
    total = page.total;
    return answer;
}

void BM_ServiceSearch(benchmark::State& state, std::size_t count) {
    const auto& data = loaded(count);
    // Loading the data and building the filter happen before the loop, so neither is timed.
    const auto filter = searchFilter();
    std::size_t total = 0;
    for (auto _ : state) {
        auto answer = servicePage(data, filter, total);
        benchmark::DoNotOptimize(answer);
    }
    // BM_FlatScan reports the same counter; equal numbers at one size show that both sides select
    // equally many listings.
    state.counters["matches"] = static_cast<double>(total);
}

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
    // A view, not a copy: the characters must outlive the flat list, which holds because loaded()
    // keeps its sets.
    std::string_view id;
    std::string hit;
};

std::vector<FlatListing> flatListings(const Loaded& data) {
    std::vector<FlatListing> flat;
    for (const auto& record : data.listings.records()) {
        const auto& index = record.index;
        FlatListing f;
        f.rent = index.offerType == "RENT";
        f.deleted = index.deleted;
        for (const auto& category : index.categories) {
            // A category outside kCategories sets no bit. A listing in APARTMENT and STUDIO gets
            // bits 1 and 4, the value 18; one with only other categories stays 0 and never
            // matches.
            auto at = std::find(kCategories.begin(), kCategories.end(), category);
            if (at != kCategories.end()) f.categories |= std::uint64_t{1} << (at - kCategories.begin());
        }
        f.hasPosition = index.latitude && index.longitude;
        if (f.hasPosition) {
            f.latitude = *index.latitude;
            f.longitude = *index.longitude;
        }
        f.hasRent = index.monthlyRent.has_value();
        // The 0 for a missing rent is only a filler; hasRent tells it from a real rent.
        f.monthlyRent = index.monthlyRent.value_or(0);
        // Ranks the tiers so that a larger number sorts first; an unknown or empty tier gets 0 and
        // comes last.
        f.tier = index.tier == "PREMIUM" ? 3 : index.tier == "TOP" ? 2 : index.tier == "BASIC" ? 1 : 0;
        f.createdAt = index.createdAt;
        f.id = record.id;
        f.hit = data.listings.hit(record);
        flat.push_back(f);
    }
    return flat;
}

// Even-odd test: counts the edges crossed going from the point towards larger longitudes, and an
// odd count means inside. For (44.8, -29.0) two edges span the latitude, at longitudes -30.5 and
// -27.56; only the second lies beyond the point, so it is inside.
bool insidePolygon(double y, double x) {
    bool inside = false;
    for (std::size_t i = 0, j = kPolygon.size() - 1; i < kPolygon.size(); j = i++) {
        const auto [yi, xi] = kPolygon[i];
        const auto [yj, xj] = kPolygon[j];
        // The first condition holds only if the edge's ends lie on different sides of y, so yj -
        // yi can't be zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// (valgrind --toggle-collect='*flatPage*').
[[gnu::noinline]] std::string flatPage(const std::vector<FlatListing>& flat, std::size_t& total) {
    // Six categories give 63, the six lowest bits set.
    const std::uint64_t wanted = (std::uint64_t{1} << kCategories.size()) - 1;
    std::vector<const FlatListing*> matches;
    for (const auto& f : flat) {
        // Cheap tests come first and the polygon last, so its loop runs only for listings that
        // pass the rest. Both rent bounds are inclusive.
        if (f.deleted || !f.rent || !(f.categories & wanted) || !f.hasRent || f.monthlyRent < 1000 ||
            f.monthlyRent > 4000 || !f.hasPosition || !insidePolygon(f.latitude, f.longitude))
            continue;
        matches.push_back(&f);
    }
    std::sort(matches.begin(), matches.end(), [](const FlatListing* a, const FlatListing* b) {
        if (a->tier != b->tier) return a->tier > b->tier;
        if (a->createdAt != b->createdAt) return a->createdAt > b->createdAt;
        // std::sort keeps no order among equals, so the id settles ties and makes the page
        // repeatable.
        return a->id < b->id;
    });
    std::vector<std::string_view> hits;
    // Only the first 20 matches are joined, while the total counts them all.
    for (std::size_t i = 0; i < matches.size() && i < kPage; ++i) hits.push_back(matches[i]->hit);
    total = matches.size();
    return joinedPage(hits, matches.size());
}

void BM_FlatScan(benchmark::State& state, std::size_t count) {
    const auto flat = flatListings(loaded(count));
    std::size_t total = 0;
    for (auto _ : state) {
        auto answer = flatPage(flat, total);
        benchmark::DoNotOptimize(answer);
    }
    state.counters["matches"] = static_cast<double>(total);
}
constexpr std::size_t kSizes[] = {3000, 30000};

// Registration and ratios both build names here, since a ratio finds its benchmarks by name.
std::string named(const char* benchmark, std::size_t count) {
    return std::string(benchmark) + "_" + std::to_string(count);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<quelmo::bench::RatioReporter::Ratio> ratios;
    for (const std::size_t count : kSizes) {
        benchmark::RegisterBenchmark(named("BM_ServiceSearch", count).c_str(), BM_ServiceSearch, count)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(named("BM_FlatScan", count).c_str(), BM_FlatScan, count)
            ->Unit(benchmark::kMicrosecond);
    }
    ratios.push_back({"Service search 30,000 / 3,000 listings", {named("BM_ServiceSearch", 30000)},
                      {named("BM_ServiceSearch", 3000)}, 0, true});
    ratios.push_back({"Flat scan 30,000 / 3,000 listings", {named("BM_FlatScan", 30000)},
                      {named("BM_FlatScan", 3000)}, 0, true});
    for (const std::size_t count : kSizes) {
        ratios.push_back({"Service search / flat scan, " + std::to_string(count) + " listings",
                          {named("BM_ServiceSearch", count)}, {named("BM_FlatScan", count)}, 0, true});
    }
    quelmo::bench::RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
