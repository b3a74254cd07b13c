// The detail page's text, link and promotion sections: the served listing's
// page pushed from a list, as the application opens it, scrolled to each section.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace {

constexpr const char* kServedListing = "3000000001";

// The page of the served listing pushed over a list, loaded; null (and a failure) when it does not load.
std::shared_ptr<quelmoapp::DetailPageViewController> pushedDetailPage(ScreenBuild& build) {
    auto list = std::make_shared<uikit::UIViewController>();
    list->setTitle(std::string("Results"));
    build.showInNavigation(list);
    auto page = std::make_shared<quelmoapp::DetailPageViewController>(std::string(kServedListing));
    list->navigationController()->pushViewController(page, false);
    const bool loaded = build.waitUntil(
        [page] {
            auto spinner = page->spinner.lock();
            return page->isAppeared() && spinner && !spinner->isAnimating() && page->cellViewModels().size() == 2;
        },
        "the listing's page");
    return loaded ? page : nullptr;
}

// Scrolls the page until the first row whose view model is of `typeName` stands at the top.
void scrollToSection(ScreenBuild& build, const std::string& typeName) {
    auto page = pushedDetailPage(build);
    if (!page) return;
    const auto& rows = page->cellViewModels()[1];
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (cellregistration::classNameOfType(typeid(*rows[row])) != typeName) continue;
        auto table = page->tableView.lock();
        const auto path = uikit::IndexPath::forRow(long(row), 1);
        // Rows measure themselves as they come into view: scroll until the row holds the top.
        for (int step = 0; step < 12; ++step) {
            table->layoutIfNeeded();
            table->scrollToRow(path, uikit::UITableViewScrollPosition::top, false);
            build.settle();
            const auto top = table->rectForRowAtIndexPath(path).minY() - table->adjustedContentInset().top;
            const bool atEnd = table->contentOffset().y >= table->contentSize().height - table->bounds().height() - 1;
            if (step > 0 && (std::abs(table->contentOffset().y - top) < 1 || atEnd)) {
                // The page's bar lies over the table: the row goes just below it.
                const auto bar = page->view()->safeAreaInsets().top;
                if (!atEnd && table->contentOffset().y > bar) {
                    table->setContentOffset({0, table->contentOffset().y - bar}, false);
                    build.settle();
                }
                return;
            }
        }
        build.fail("the row of " + typeName + " does not come to the top: rows " + std::to_string(rows.size()) + " row " + std::to_string(row) + " offset " +
                   std::to_string(table->contentOffset().y) + " size " + std::to_string(table->contentSize().height) +
                   " rect " + std::to_string(table->rectForRowAtIndexPath(path).minY()) + " bounds " +
                   std::to_string(table->bounds().height()));
        return;
    }
    build.fail("the page has no " + typeName);
}

template <const char* TypeName>
void detailSection(ScreenBuild& build) {
    scrollToSection(build, TypeName);
}

constexpr char kFeatures[] = "DetailPageFeaturesAndFurnishingViewModel";
constexpr char kAdvertiser[] = "DetailPageAdvertiserViewModel";
constexpr char kTipsAndTools[] = "DetailPageTipsAndToolsViewModel";
constexpr char kPlaceAnAd[] = "DetailPagePPAViewModel";
constexpr char kReference[] = "DetailPageObjectRefViewModel";

}  // namespace

void addQuelmoAppDetailSectionsScreens(ScreenCatalogue& catalogue) {
    catalogue.add("detail-sections", "features", "The features as a bulleted list, collapsed with show more.",
                  detailSection<kFeatures>,
                  {.listingService = true,
                   .shows = {{"Features and furnishing", "Eigenschaften und Ausstattung"}}});
    catalogue.add("detail-sections", "advertiser", "The advertiser with the contact person's number.",
                  detailSection<kAdvertiser>,
                  {.listingService = true, .shows = {{"Advertiser", "Inserent"}, {"Sophie Morel"}}});
    catalogue.add("detail-sections", "tips-and-tools", "The partner tools of a rental listing.",
                  detailSection<kTipsAndTools>,
                  {.listingService = true,
                   .shows = {{"Tips and tools", "Tipps und Tools"}, {"Municipality guide", "Gemeindeinfo"}}});
    catalogue.add("detail-sections", "place-an-ad-and-fraud", "The place-an-ad promotion and the fraud warnings.",
                  detailSection<kPlaceAnAd>,
                  {.listingService = true, .shows = {{"Find a next tenant", "Nachmieter finden"}}});
    catalogue.add("detail-sections", "reference", "The end of the page: the ad number and the reference.",
                  detailSection<kReference>,
                  {.listingService = true, .shows = {{"Ad number", "Inseratnummer"}, {"3000000001"}}});
}

}  // namespace quelmoscreens
