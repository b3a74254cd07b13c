// The listing detail page from its creation with a stored listing to its first
// published, laid-out table (view models built, the visible cells configured),
// beside a plain table of the same rows' texts in plain labels, in the same run.
// The ratio, printed last, is the page's cost over the plain table.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "bench/BenchmarkProcess.hpp"
#include "bench/RatioReporter.hpp"

namespace {

struct DetailPageBench {
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<quelmodal::QMDEItem> listing;
    std::vector<std::string> texts;
};

DetailPageBench& detailPageBench() {
    static auto* bench = [] {
        auto* made = new DetailPageBench();
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            "QUELMO_MAIN_BUNDLE", std::string(QUELMO_BENCH_BIN_DIR) + "/QuelmoApp.resources");
        made->service = quelmo::bench::startBenchmarkService();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        made->window = uikit::UIWindow::create();
        made->window->makeKeyAndVisible();
        auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(
            *quelmodal::QMDServiceFactory::objectService()->managedObjectContext());
        listing->setAdvID("3000000001");
        listing->setObjectCategory("APPT");
        listing->setSecondaryObjectCategory("ATTIC");
        listing->setOfferType(quelmodal::ListingOfferType::rent);
        listing->setSellingPrice(3670);
        listing->setPriceUnit("MONTH");
        listing->setNumberRooms(5.5);
        listing->setSurfaceLiving(144);
        listing->setNumberOfBathrooms(1);
        listing->setFloor(3);
        listing->setNumberOfFloors(8);
        listing->setYearBuilt(1987);
        listing->setPropertyStreet("Sonnenbergweg 21");
        listing->setPropertyZIP("1206");
        listing->setPropertyCityname("Hohenbrunn");
        std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> pictures;
        for (int i = 1; i <= 4; ++i)
            pictures.push_back(std::make_shared<quelmodal::QMDEListingPicture>(
                *foundation::URL::create((made->service ? made->service->baseURL() : std::string("http://127.0.0.1")) +
                                         "/image/upload/listing/3000000001/" + std::to_string(i) + ".jpg"),
                "Picture " + std::to_string(i)));
        listing->setImages(pictures);
        made->listing = listing;
        // The plain table's rows: the page's texts, one label each.
        quelmoapp::DetailPageContactedViewModel contacted(listing);
        made->texts = {contacted.listingType().value_or(""),
                       contacted.priceText().string(),
                       "5.5 rooms   144 m² Living space",
                       "Sonnenbergweg 21, 1206 Hohenbrunn",
                       "Directions",
                       "Main information"};
        quelmoapp::DetailPageMainInformationViewModel facts("m²", "m³", listing, nullptr);
        for (const auto& row : facts.factRows())
            if (row) made->texts.push_back(*row);
        made->texts.push_back(facts.availableFrom());
        return made;
    }();
    return *bench;
}

class PlainRowsController final : public uikit::UITableViewController {
public:
    explicit PlainRowsController(const std::vector<std::string>& texts) : texts_(texts) {}
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return static_cast<long>(texts_.size()); }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::IndexPath& path) override {
        auto cell = table.dequeueReusableCell("Plain");
        if (!cell) cell = uikit::UITableViewCell::create(uikit::UITableViewCellStyle::defaultStyle, "Plain");
        cell->textLabel()->setText(texts_[static_cast<std::size_t>(path.row)]);
        return cell;
    }

private:
    const std::vector<std::string>& texts_;
};

void BM_DetailPageFirstPublication(benchmark::State& state) {
    auto& bench = detailPageBench();
    if (!bench.service) {
        state.SkipWithError("the listing service did not start");
        return;
    }
    for (auto _ : state) {
        auto page = std::make_shared<quelmoapp::DetailPageViewController>(bench.listing);
        bench.window->setRootViewController(uikit::UINavigationController::create(page));
        bench.window->layoutIfNeeded();
        if (page->cellViewModels().size() != 2 || page->tableView.lock()->visibleCells().empty()) {
            state.SkipWithError("the page did not publish its sections");
            break;
        }
        state.PauseTiming();
        bench.window->setRootViewController(nullptr);
        // The details answers of earlier pages arrive and find no page.
        foundation::RunLoop::main().runUntil([] { return false; }, 0.001);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DetailPageFirstPublication)->Unit(benchmark::kMillisecond);

void BM_PlainTableOfTheSameTexts(benchmark::State& state) {
    auto& bench = detailPageBench();
    for (auto _ : state) {
        auto plain = std::make_shared<PlainRowsController>(bench.texts);
        bench.window->setRootViewController(uikit::UINavigationController::create(plain));
        bench.window->layoutIfNeeded();
        if (plain->tableView()->visibleCells().empty()) {
            state.SkipWithError("the plain table shows nothing");
            break;
        }
        state.PauseTiming();
        bench.window->setRootViewController(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTableOfTheSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"Detail page first publication / plain table of its texts",
         {"BM_DetailPageFirstPublication"},
         {"BM_PlainTableOfTheSameTexts"},
         0,
         true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (auto& bench = detailPageBench(); bench.service) (void)bench.service->stop();
    return 0;
}
