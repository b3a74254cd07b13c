// A page of 50 stored listings appended to the result list (its listing view
// models, the banner placement, the diffable apply and the configuring of the
// visible cells), beside a raw diffable apply of 56 plain items with as many
// plain cells configured, in the same run on the same table. The ratio, printed
// last, is the list's cost over the raw apply.

#include <benchmark/benchmark.h>
#include "bench/RatioReporter.hpp"

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITableViewDiffableDataSource.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultsDiffableDataSource.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "TestSupport/Harness.hpp"

namespace {

// Times the append of one page on the application's result list against a raw diffable apply and
// prints the quotient of their processor times. Both benchmarks use the one ListScreen that
// listScreen() builds on first use, so they share a window, each working on its own table. An
// iteration empties its table with the clock paused, then times snapshot, apply and layout
// together. The reporter files times by function name, so the names given in main must match the
// two functions.
constexpr long pageSize = 50;
// The 50 listings plus 6 rows that the list adds to a page. BM_AppendResultPage fails when the
// list ends with another number, which keeps the two applies equal in size.
constexpr long plainItems = 56;
// In the plain table's 844 points, rows begin at 0, 338 and 676, so three are visible at a time,
// the last one cut off.
constexpr uikit::CGFloat rowHeight = 338;

struct ListScreen {
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UITableView> listTable;
    std::shared_ptr<quelmoapp::SearchResultsDiffableDataSource> list;
    std::shared_ptr<uikit::UITableView> plainTable;
    std::shared_ptr<uikit::UITableViewDiffableDataSource> plain;
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> listings;
};

// Built on the first call and never deleted, so the tables and listings stay valid however often
// the library calls a benchmark function again. Both benchmarks call this before their loop, which
// keeps the building out of the measured time.
ListScreen& listScreen() {
    static auto* screen = [] {
        auto& info = foundation::ProcessInfo::processInfo();
        // Set first, so that no later step can look up the main bundle without it.
        info.setEnvironmentOverride("QUELMO_MAIN_BUNDLE", QUELMO_BENCH_MAIN_BUNDLE);
        quelmo::test::prepareProcess();
        quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        auto* made = new ListScreen();
        made->window = uikit::UIWindow::create();
        made->window->makeKeyAndVisible();
        made->store = quelmodal::QMDObjectDataContextHandler::create();
        made->parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*made->store->managedObjectContext());
        made->parameter->setOffertype("rent");
        for (long i = 0; i < pageSize; ++i) {
            auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(*made->store->managedObjectContext());
            listing->setAdvID(std::to_string(3000000001 + i));
            listing->setSellingPrice(1800 + 10 * i);
            listing->setNumberRooms(3.5);
            listing->setSurfaceLiving(90);
            listing->setStreet("Seeweg " + std::to_string(i + 1));
            listing->setZip("8000");
            listing->setCity("Lisora");
            made->listings.push_back(listing);
        }
        made->listTable = uikit::UITableView::create({0, 0, 390, 844});
        made->window->addSubview(made->listTable);
        made->list = quelmoapp::SearchResultsDiffableDataSource::create(made->listTable, nullptr);

        made->plainTable = uikit::UITableView::create({0, 0, 390, 844});
        made->plainTable->setRowHeight(rowHeight);
        made->plainTable->registerClass<uikit::UITableViewCell>("Plain");
        made->window->addSubview(made->plainTable);
        made->plain = uikit::UITableViewDiffableDataSource::create(
            made->plainTable, [](uikit::UITableView& table, const uikit::IndexPath& path, const foundation::AnyHashable& item) {
                auto cell = table.dequeueReusableCell("Plain", path);
                // as<long>() is dereferenced without a check, so items applied to this table have
                // to be long, as those from BM_RawDiffableApply are.
                cell->textLabel()->setText("Listing " + std::to_string(*item.as<long>()));
                return cell;
            });
        return made;
    }();
    return *screen;
}

void BM_AppendResultPage(benchmark::State& state) {
    auto& screen = listScreen();
    const quelmoapp::AdsConfig ads{screen.parameter, false};
    for (auto _ : state) {
        state.PauseTiming();
        // Without this reset, the second iteration would append the same 50 listings to a list
        // that already holds them. The layout after it lets the table drop its old rows before the
        // clock restarts.
        screen.list->apply(foundation::NSDiffableDataSourceSnapshot(), false);
        screen.listTable->layoutIfNeeded();
        state.ResumeTiming();
        screen.list->apply(screen.list->snapshot(quelmoapp::SearchResultsDiffableDataSource::GenerationType::append,
                                                 screen.listings, 120, ads),
                           false);
        // Part of the timed work, so that cells the apply left to be configured are counted too.
        screen.listTable->layoutIfNeeded();
    }
    // Looks at what the last iteration left. The reporter passes over a failed run, so no ratio is
    // printed instead of one between lists of different length.
    if (screen.list->snapshot().numberOfItems() != plainItems) state.SkipWithError("the page did not become 56 rows");
}
BENCHMARK(BM_AppendResultPage)->Unit(benchmark::kMicrosecond);

void BM_RawDiffableApply(benchmark::State& state) {
    auto& screen = listScreen();
    for (auto _ : state) {
        state.PauseTiming();
        screen.plain->apply(foundation::NSDiffableDataSourceSnapshot(), false);
        screen.plainTable->layoutIfNeeded();
        state.ResumeTiming();
        foundation::NSDiffableDataSourceSnapshot snapshot;
        snapshot.appendSections({foundation::AnyHashable(0L)});
        std::vector<foundation::AnyHashable> items;
        // Identifiers 0 to 55, distinct as a diffable snapshot requires. Building them is timed
        // because the list's snapshot is timed as well.
        for (long i = 0; i < plainItems; ++i) items.emplace_back(i);
        snapshot.appendItems(items);
        screen.plain->apply(snapshot, false);
        screen.plainTable->layoutIfNeeded();
    }
}
BENCHMARK(BM_RawDiffableApply)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The 0 is the time limit, not used here because there is a denominator; true selects
    // processor time. An append of 900 microseconds over a raw apply of 300 would print 3.00.
    quelmo::bench::RatioReporter reporter({
        {"Result page append / raw diffable apply", {"BM_AppendResultPage"}, {"BM_RawDiffableApply"}, 0, true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
