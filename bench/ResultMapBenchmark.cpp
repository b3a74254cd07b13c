// Configuring the result map with 1,000 stored listings (marker conversion,
// the split by watchlist, icons, clustering and rendering at zoom 12) over the
// clustering facility's own add and cluster of 1,000 plain markers, in the
// same run. The last line is the ratio of the two.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/SDKs/Maps/MapClustering.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/MapMarkers/QMDEItem+Marker.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAResultMapViewControllerHelper.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "bench/BenchmarkProcess.hpp"
#include "bench/RatioReporter.hpp"

namespace {

using quelmoapp::QMAResultMapViewControllerHelper;

// Measures what the application's way of filling the result map costs over bare clustering of as
// many markers. Both benchmarks draw on the one map held by fixture() and take their positions
// from spreadCoordinate, so the clustering has the same points to work on. The application's side
// makes new markers from the stored listings in each iteration, while the plain side reuses
// markers made ahead of its loop; the ratio therefore includes the conversion.
constexpr int kListings = 1000;

// Spreads the points over 0.4 degrees of latitude and 0.6 of longitude, the same way on every run.
// As 37 and 61 share no factor with 1,000, the remainders take each value from 0 to 999 once, so
// no two points coincide. Point 30 gives 110 and 830, which is 0.156 below the centre's latitude
// and 0.198 above its longitude. Multiplying by 0.4 first makes the division a floating-point one;
// the remainder divided by kListings first would be 0.
maps::Coordinate spreadCoordinate(int i) {
    const auto centre = QMAResultMapViewControllerHelper::coordinatesForZurich();
    return {centre.latitude - 0.2 + 0.4 * ((i * 37) % kListings) / kListings,
            centre.longitude - 0.3 + 0.6 * ((i * 61) % kListings) / kListings};
}

struct ResultMapFixture {
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> listings;
    std::shared_ptr<maps::MapView> map;

    ResultMapFixture() {
        quelmo::bench::prepareBenchmarkProcess();
        // Comes before the store and the map, so that both are made with this bundle in place.
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            "QUELMO_MAIN_BUNDLE", std::string(QUELMO_BENCH_BIN_DIR) + "/QuelmoApp.resources");
        store = quelmodal::QMDObjectDataContextHandler::create();
        for (int i = 0; i < kListings; ++i) {
            auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
            item->setAdvID("bench-" + std::to_string(i));
            item->setTitle("Flat " + std::to_string(i));
            // Puts 100 of the 1,000 listings on the watchlist, namely those whose id ends in 0,
            // the digit the icon choice in BM_ResultMapConfigure goes by.
            item->setIsFavourited(i % 10 == 0);
            const auto at = spreadCoordinate(i);
            item->setGeoCLLocation(std::make_shared<corelocation::CLLocation>(at.latitude, at.longitude));
            listings.push_back(item);
        }
        map = maps::MapView::mapWithFrame(coregraphics::CGRect(0, 0, 390, 700),
                                          maps::CameraPosition::camera(QMAResultMapViewControllerHelper::coordinatesForZurich(), 12));
    }
};

// Made by whichever benchmark runs first, ahead of its loop, and kept until the process ends.
ResultMapFixture& fixture() {
    static auto* held = new ResultMapFixture();
    return *held;
}

void BM_ResultMapConfigure(benchmark::State& state) {
    auto& f = fixture();
    auto helper = QMAResultMapViewControllerHelper::initWithMapView(f.map);
    for (auto _ : state) {
        std::vector<std::shared_ptr<maps::Marker>> normal, watchlisted;
        for (const auto& item : f.listings) {
            auto pin = quelmoapp::marker(*item);
            // A listing without a marker is left out here, so the steps below can dereference each
            // pin.
            if (!pin) continue;
            (item->isFavourited() ? watchlisted : normal).push_back(pin);
        }
        // Takes out the markers of the iteration before; otherwise the clustering would gain
        // another 1,000 with each pass. This is timed, as clearItems() is on the plain side.
        helper->removeClusterManagerItems();
        std::vector<std::shared_ptr<maps::Marker>> all = normal;
        all.insert(all.end(), watchlisted.begin(), watchlisted.end());
        // Red for an id such as "bench-40", grey for "bench-41". A marker with no id reads as an
        // empty string and gets grey.
        for (const auto& pin : all)
            pin->setIcon(pin->userData()["kQMAMarkerAdvIDKey"].stringOr("").ends_with("0")
                             ? QMAResultMapViewControllerHelper::markerIconRed()
                             : QMAResultMapViewControllerHelper::markerIconGrey());
        helper->addClusterManagerItems(all);
        benchmark::DoNotOptimize(f.map->markers().size());
    }
}
BENCHMARK(BM_ResultMapConfigure)->Unit(benchmark::kMillisecond);

void BM_PlainClustering(benchmark::State& state) {
    auto& f = fixture();
    auto renderer = std::make_shared<maps::DefaultClusterRenderer>(f.map, std::make_shared<maps::DefaultClusterIconGenerator>());
    auto algorithm = std::make_shared<maps::NonHierarchicalDistanceBasedAlgorithm>(150);
    auto manager = maps::ClusterManager::create(f.map, algorithm, renderer);
    std::vector<std::shared_ptr<maps::ClusterItem>> plain;
    for (int i = 0; i < kListings; ++i) plain.push_back(maps::Marker::markerWithPosition(spreadCoordinate(i)));
    for (auto _ : state) {
        manager->clearItems();
        manager->addItems(plain);
        manager->cluster();
        benchmark::DoNotOptimize(f.map->markers().size());
    }
    // The map outlives this function and serves the other benchmark too, so what this renderer
    // drew is cleared, outside the timed loop.
    renderer->clear();
}
BENCHMARK(BM_PlainClustering)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The line appears only when both benchmarks have run: with a filter that leaves out
    // BM_PlainClustering, the reporter finds no time for it and skips the ratio.
    quelmo::bench::RatioReporter reporter(
        {{"result map configure / plain clustering", {"BM_ResultMapConfigure"}, {"BM_PlainClustering"}, 0, true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
