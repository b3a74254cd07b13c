// The listing detail page's states: pushed on the search tab's stack as the
// result list pushes it, at rest, scrolled, loading and for a listing that
// does not exist, and the favourite tooltip of the second page.

#include <algorithm>
#include <memory>
#include <string>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageView.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace {

// A listing of the small data set with pictures, rooms, living space and an address.
constexpr const char* detailPageScreenListing = "3000000001";
// A house with many key facts: its page is long enough to scroll the pictures away on a phone.
constexpr const char* detailPageLongListing = "3000000081";
// A listing whose advertiser has a contact number and a different viewing number.
constexpr const char* detailPageTwoNumbersListing = "3000000041";
// Stored and then withdrawn: the service answers 404 for it alone.
constexpr const char* detailPageOfflineListing = "3000000091";
// Asked for only by the loading state, whose answer the service holds.
constexpr const char* detailPageHeldListing = "3000000011";
// A first picture light at its top, under the white bar buttons, and a virtual tour.
constexpr const char* detailPageLightPictureListing = "3000000711";
// Stored without pictures; the state holds its details' answer, so the page shows what is stored.
constexpr const char* detailPageNoPicturesListing = "3000000021";

// The search tab's stack, the one the result list pushes a listing's page on.
std::shared_ptr<uikit::UINavigationController> detailPageSearchStack(ScreenBuild& build) {
    quelmoapp::registerQMANavigationTabBarStoryboard();
    auto tabs = std::dynamic_pointer_cast<quelmoapp::QMANavigationTabBarController>(
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMANavigationTabBarStoryboardName), nullptr)
            ->instantiateInitialViewController());
    if (!tabs) {
        build.fail("the tab bar storyboard's initial controller is not the tab bar controller");
        return nullptr;
    }
    build.show(tabs);
    auto stack = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->selectedViewController());
    if (!stack) build.fail("the search tab is no navigation stack");
    return stack;
}

// `page` pushed on `stack`, animated as the result list pushes it, once it has appeared.
void pushDetailPageOn(ScreenBuild& build, uikit::UINavigationController& stack,
                      const std::shared_ptr<quelmoapp::DetailPageViewController>& page, std::string_view what) {
    stack.pushViewController(page, true);
    build.waitUntil([page] { return page->isAppeared(); }, what);
}

// `page` pushed on the search tab's stack; none when the stack is missing.
std::shared_ptr<quelmoapp::DetailPageViewController> pushDetailPage(
    ScreenBuild& build, std::shared_ptr<quelmoapp::DetailPageViewController> page) {
    auto stack = detailPageSearchStack(build);
    if (!stack) return nullptr;
    pushDetailPageOn(build, *stack, page, "the pushed detail page");
    return page;
}

std::shared_ptr<quelmoapp::DetailPageViewController> pushDetailPage(ScreenBuild& build, const std::string& advId) {
    return pushDetailPage(build, std::make_shared<quelmoapp::DetailPageViewController>(advId));
}

void waitForDetailPageSections(ScreenBuild& build, const std::shared_ptr<quelmoapp::DetailPageViewController>& page) {
    build.waitUntil(
        [page] {
            auto spinner = page->spinner.lock();
            return spinner && !spinner->isAnimating() && !page->cellViewModels().empty();
        },
        "the listing's sections");
    build.settle();
}

// `page` pushed on the search tab's stack and shown with its sections; none when the stack is missing.
template <class Listing>
std::shared_ptr<quelmoapp::DetailPageViewController> showDetailPage(ScreenBuild& build, const Listing& listing) {
    auto page = pushDetailPage(build, listing);
    if (page) waitForDetailPageSections(build, page);
    return page;
}

void detailPageAtRest(ScreenBuild& build) { showDetailPage(build, std::string(detailPageScreenListing)); }

void detailPageScrolled(ScreenBuild& build) {
    auto page = showDetailPage(build, std::string(detailPageLongListing));
    if (!page) return;
    if (auto table = page->tableView.lock()) {
        // Half a picture up: the carousel lags behind the page under the transparent bar.
        const auto end = std::max<double>(0, table->contentSize().height - table->bounds().height());
        table->setContentOffset({0, std::min<double>(end, 120)});
        build.settle();
    }
}

void detailPageLoading(ScreenBuild& build) { pushDetailPage(build, detailPageHeldListing); }

void detailPageNotFound(ScreenBuild& build) {
    auto stack = detailPageSearchStack(build);
    if (!stack) return;
    // The page leaves as soon as the service answers that the listing does not exist.
    stack->pushViewController(std::make_shared<quelmoapp::DetailPageViewController>(std::string("3999999999")), true);
    build.waitUntil(
        [&build] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        "the not-found alert");
    build.settle();
}

// A listing written to through the contact form three days ago, opened again: its stored contact shows.
void detailPageContacted(ScreenBuild& build) {
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
    listing->setAdvID(std::string(detailPageScreenListing));
    listing->setContactedType(quelmodal::ListingContactedType::mail);
    listing->setContactedTime(foundation::Date::now().addingTimeInterval(-3 * 86400));
    quelmodal::saveContext(context);
    showDetailPage(build, std::string(detailPageScreenListing));
}

// The installation's second detail page: the first one was opened and left, the second points at its heart.
void detailPageTooltip(ScreenBuild& build) {
    auto first = showDetailPage(build, std::string(detailPageScreenListing));
    if (!first) return;
    auto stack = first->navigationController();
    if (!stack) return build.fail("the first detail page is not on the search stack");
    stack->popViewController(true);
    build.waitUntil([stack] { return stack->viewControllers().size() == 1; }, "the first detail page left");
    auto second = std::make_shared<quelmoapp::DetailPageViewController>(std::string(detailPageLongListing));
    pushDetailPageOn(build, *stack, second, "the second detail page");
    waitForDetailPageSections(build, second);
    if (build.topViewController() != second->nudgePresenter()->watchlistPopoverTipViewController())
        build.fail("the second detail page shows no tooltip");
}

// A listing with a contact and a separate viewing number: the call button asks which one to dial.
void detailPageCallSheet(ScreenBuild& build) {
    auto page = showDetailPage(build, std::string(detailPageTwoNumbersListing));
    if (!page) return;
    if (!build.tap(page->callButton.lock(), "the call button")) return;
    build.waitUntil(
        [&build] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        "the call sheet");
    build.settle();
}

// A stored listing that is no longer online: its stored data with the warning, the contact bar greyed out.
void detailPageOffline(ScreenBuild& build) {
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
    listing->setAdvID(std::string(detailPageOfflineListing));
    listing->setTitle("Attic with a view of the lake");
    // The pictures it had when it was stored, served by the listing service.
    std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> pictures;
    for (int n = 1; n <= 3; ++n) {
        if (auto url = foundation::URL::create(build.apiBaseUrl() + "/image/upload/listing/" +
                                               detailPageOfflineListing + "/" + std::to_string(n) + ".jpg"))
            pictures.push_back(std::make_shared<quelmodal::QMDEListingPicture>(*url, std::string()));
    }
    listing->setImages(pictures);
    listing->setStreet("Sonnenbergweg 21");
    listing->setZip("1206");
    listing->setCity("Hohenbrunn");
    listing->setRemovedAt(foundation::Date::now().addingTimeInterval(-86400));
    quelmodal::saveContext(context);
    showDetailPage(build, std::make_shared<quelmoapp::DetailPageViewController>(listing));
}

void detailPageLightPicture(ScreenBuild& build) {
    auto page = showDetailPage(build, std::string(detailPageLightPictureListing));
    if (!page) return;
    // The first picture arrives after the sections.
    build.waitUntil(
        [page] {
            auto table = page->tableView.lock();
            auto cell = table ? std::dynamic_pointer_cast<quelmoapp::DetailPageImageTableViewCell>(
                                    table->cellForRowAtIndexPath(foundation::IndexPath::forRow(0, 0)))
                              : nullptr;
            if (!cell || cell->imageViews().empty()) return false;
            const auto& type = cell->imageViews().front()->imageType();
            return type && !type->isLoading();
        },
        "the first picture");
    build.settle();
}

// A stored listing that has no pictures: the placeholder and "No pictures" under the transparent bar.
void detailPageNoPictures(ScreenBuild& build) {
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
    listing->setAdvID(std::string(detailPageNoPicturesListing));
    listing->setTitle("Quiet flat near the old town");
    listing->setStreet("Mühlegasse 12");
    listing->setZip("1009");
    listing->setCity("Lindmatt");
    quelmodal::saveContext(context);
    showDetailPage(build, std::make_shared<quelmoapp::DetailPageViewController>(listing));
}

}  // namespace

void addQuelmoAppDetailPageScreens(ScreenCatalogue& catalogue) {
    catalogue.add(
        "detail-page", "at-rest",
        "A listing opened from the search tab: the pictures under a transparent bar, type and price, the "
        "address with directions, the key facts.",
        detailPageAtRest,
        {.listingService = true, .shows = {{"1/"}, {"Directions", "Route"}, {"Main information", "Hauptangaben"}}});
    catalogue.add("detail-page", "scrolled",
                  "A house's page scrolled up a little: the carousel moves slower than the page (parallax), the bar "
                  "stays transparent while pictures show.",
                  detailPageScrolled, {.listingService = true, .shows = {{"Main information", "Hauptangaben"}}});
    catalogue.add(
        "detail-page", "loading", "The page while its listing loads: the spinner.", detailPageLoading,
        {.listingService = true,
         .serviceFaults = {
             {R"({"route": "listings/listings", "delayUntilReleased": true, "match": {"query": "ids=3000000011"}})"}}});
    catalogue.add("detail-page", "not-found", "A listing that no longer exists: the page leaves with an alert.",
                  detailPageNotFound,
                  {.listingService = true, .shows = {{"Listing not available", "Inserat nicht verfügbar"}}});
    catalogue.add("detail-page", "contacted",
                  "A listing written to three days ago: the contacted line with its mail icon and the date.",
                  detailPageContacted,
                  {.listingService = true, .shows = {{"Message sent 3 days ago", "Nachricht vor 3 Tagen gesendet"}}});
    catalogue.add(
        "detail-page", "tooltip", "The second detail page of the installation: the tip points at the heart of the bar.",
        detailPageTooltip,
        {.listingService = true, .shows = {{"Tap the heart to keep this listing", "Tippen Sie auf das Herz"}}});
    catalogue.add("detail-page", "call-sheet",
                  "The call button of a listing with a contact and a viewing number: the sheet to choose one.",
                  detailPageCallSheet,
                  {.listingService = true, .shows = {{"Contact: ", "Kontakt: "}, {"Viewing: ", "Besichtigung: "}}});
    catalogue.add(
        "detail-page", "offline",
        "A stored listing that is no longer online: its stored data under the warning, the call and message "
        "buttons greyed out and disabled.",
        detailPageOffline,
        {.listingService = true,
         .serviceFaults = {{R"({"route": "listings/listings", "status": 404, "match": {"query": "ids=3000000091"}})"}},
         .shows = {{"This listing is no longer online", "nicht mehr online"}, {"Message", "Nachricht"}}});
    catalogue.add("detail-page", "light-picture",
                  "A listing whose first picture is light at the top: the bar's back, heart and share buttons over "
                  "the picture's shade, and the virtual-tour badge.",
                  detailPageLightPicture, {.listingService = true, .shows = {{"1/"}}});
    catalogue.add("detail-page", "no-pictures",
                  "A stored listing without pictures, its details still loading: the placeholder with \"No "
                  "pictures\" under the transparent bar.",
                  detailPageNoPictures,
                  {.listingService = true,
                   .serviceFaults = {{R"({"route": "listings/listings", "delayUntilReleased": true, "match": {"query": "ids=3000000021"}})"}},
                   .shows = {{"No pictures", "Keine Bilder"}}});
}

}  // namespace quelmoscreens
