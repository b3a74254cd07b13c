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
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebaseRemoteConfigApplicationService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace {

constexpr const char* kServedListing = "3000000001";
// Described in French only: the page offers the translation in either catalogue language.
constexpr const char* kFrenchListing = "3000000005";
// A flat with eleven features: the list starts collapsed with "show more".
constexpr const char* kManyFeaturesListing = "3000000016";

// The page of a served listing pushed over a list, loaded; null (and a failure) when it does not load.
std::shared_ptr<quelmoapp::DetailPageViewController> pushedDetailPage(ScreenBuild& build,
                                                                      const char* listing = kServedListing) {
    auto list = std::make_shared<uikit::UIViewController>();
    list->setTitle(std::string("Results"));
    build.showInNavigation(list);
    auto page = std::make_shared<quelmoapp::DetailPageViewController>(std::string(listing));
    list->navigationController()->pushViewController(page, false);
    const bool loaded = build.waitUntil(
        [page] {
            auto spinner = page->spinner.lock();
            return page->isAppeared() && spinner && !spinner->isAnimating() && page->cellViewModels().size() == 2;
        },
        "the listing's page");
    return loaded ? page : nullptr;
}

// Opens the listing's page and scrolls it until the first row whose view model is of `typeName`
// stands at the top; the page, or null (and a failure).
std::shared_ptr<quelmoapp::DetailPageViewController> scrollToSection(ScreenBuild& build, const std::string& typeName,
                                                                     const char* listing = kServedListing) {
    auto page = pushedDetailPage(build, listing);
    if (!page) return nullptr;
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
                return page;
            }
        }
        build.fail("the row of " + typeName + " does not come to the top: rows " + std::to_string(rows.size()) + " row " + std::to_string(row) + " offset " +
                   std::to_string(table->contentOffset().y) + " size " + std::to_string(table->contentSize().height) +
                   " rect " + std::to_string(table->rectForRowAtIndexPath(path).minY()) + " bounds " +
                   std::to_string(table->bounds().height()));
        return nullptr;
    }
    build.fail("the page has no " + typeName);
    return nullptr;
}

template <const char* TypeName>
void detailSection(ScreenBuild& build) {
    scrollToSection(build, TypeName);
}

constexpr char kFeatures[] = "DetailPageFeaturesAndFurnishingViewModel";
constexpr char kDescription[] = "DetailPageDescriptionViewModel";
constexpr char kSpotlight[] = "DetailPageSpotlightViewModel";
constexpr char kAdvertiser[] = "DetailPageAdvertiserViewModel";
constexpr char kTipsAndTools[] = "DetailPageTipsAndToolsViewModel";
constexpr char kPlaceAnAd[] = "DetailPagePPAViewModel";
constexpr char kReference[] = "DetailPageObjectRefViewModel";

// The French description as it opens: collapsed, with the offer to translate it.
void descriptionToTranslate(ScreenBuild& build) { scrollToSection(build, kDescription, kFrenchListing); }

// The French description after a tap on "Translate": the language model downloads, then the
// translated text shows with the way back to the original.
void descriptionTranslated(ScreenBuild& build) {
    auto page = scrollToSection(build, kDescription, kFrenchListing);
    if (!page) return;
    auto cell = firstViewBelow<quelmoapp::DetailPageDescriptionTableViewCell>(build.window());
    auto button = cell ? cell->translateButton.lock() : nullptr;
    if (!button) return build.fail("the description offers no translation");
    if (!build.tap(button, "Translate")) return;
    // The model download takes two seconds on the clock.
    build.wait(3);
    build.waitUntil(
        [cell] {
            auto text = cell->descriptionLabel.lock();
            return text && text->text() && text->text()->find("[fr\u2192") != std::string::npos;
        },
        "the translated description");
}

// The features after a tap on "show more": every feature with "show less".
void featuresExpanded(ScreenBuild& build) {
    auto page = scrollToSection(build, kFeatures, kManyFeaturesListing);
    if (!page) return;
    auto cell = firstViewBelow<quelmoapp::DetailPageFeaturesAndFurnishingTableViewCell>(build.window());
    auto button = cell ? cell->showMoreButton.lock() : nullptr;
    if (!button || button->isHidden()) return build.fail("the features offer no show more");
    build.tap(button, "Show more");
}

// The promotion cards of the remote configuration, fetched at launch as the application does.
void spotlightCards(ScreenBuild& build) {
    const auto& firebase = quelmoapp::QMAFirebase::sharedInstance();
    firebase->setupFirebase();
    quelmodal::QMDFirebaseService::setShared(firebase);
    quelmoapp::QMAFirebaseRemoteConfigApplicationService(firebase).applicationWillFinishLaunchingWithOptions(
        *uikit::UIApplication::sharedApplication(), foundation::Value());
    if (!build.waitUntil(
            [&firebase] {
                const auto cards = firebase->HomefeedSpotlightItems();
                return cards && cards->find("trackingId") != std::string::npos;
            },
            "the remote configuration's promotion cards"))
        return;
    if (!scrollToSection(build, kSpotlight)) return;
    build.waitUntil(
        [&build] {
            auto card = firstViewBelow<quelmoapp::DetailPageSpotlightItemCollectionViewCell>(build.window());
            auto picture = card ? card->spotlightImageView.lock() : nullptr;
            return picture && picture->image();
        },
        "the first card's picture");
}

}  // namespace

void addQuelmoAppDetailSectionsScreens(ScreenCatalogue& catalogue) {
    catalogue.add("detail-sections", "features", "The features as a bulleted list, collapsed with show more.",
                  detailSection<kFeatures>,
                  {.listingService = true,
                   .shows = {{"Features and furnishing", "Eigenschaften und Ausstattung"}}});
    catalogue.add("detail-sections", "features-expanded", "Eleven features, all shown after a tap on show more.",
                  featuresExpanded,
                  {.listingService = true, .shows = {{"Show less", "Weniger anzeigen"}}});
    catalogue.add("detail-sections", "description-translate",
                  "A description in French, collapsed, with the offer to translate it.", descriptionToTranslate,
                  {.listingService = true,
                   .shows = {{"Description", "Beschreibung"}, {"Translate", "\u00dcbersetzen"}, {"Cuisine ouverte"}}});
    catalogue.add("detail-sections", "description-translated",
                  "The French description translated on the device, with the way back to the original.",
                  descriptionTranslated,
                  {.listingService = true,
                   .shows = {{"Show original", "Original anzeigen"}, {"[fr\u2192en]", "[fr\u2192de]"}}});
    catalogue.add("detail-sections", "advertiser", "The advertiser with the contact person's number.",
                  detailSection<kAdvertiser>,
                  {.listingService = true, .shows = {{"Advertiser", "Inserent"}, {"Sophie Morel"}}});
    catalogue.add("detail-sections", "spotlight", "The promotion cards of the remote configuration in their carousel.",
                  spotlightCards, {.listingService = true, .shows = {{"Featured 3000000001"}}});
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
