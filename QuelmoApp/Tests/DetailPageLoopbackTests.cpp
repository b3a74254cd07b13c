// The listing detail page over real HTTP to the local listing service: the
// loads, the publications, the page views, the failures and restoration.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCImageGallery/QMUIVCImageGalleryViewController.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/Images/ImageServiceOutputSize.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using namespace quelmoapp;
using quelmodal::QMDEItem;

// Drives real detail page controllers against a local listing service, on a test phone screen, and
// checks what they publish, track and show and when they leave. The fixture puts a navigation
// controller over a plain root controller, so a page that has left is seen as the root being on
// top again. A test arranges faults and stored listings first, then pushes a page, waits in the
// main run loop for a condition, lets the screen settle and only then asserts. That order matters
// because a pushed page may ask the service at once.
constexpr const char* kLoopbackListing = "3000000001";

// Counts what the page reports to its data-source delegate while still doing what the page does.
class DetailPageOverLoopback : public ::testing::Test {
protected:
    // The service comes up before the screen, and the event sink goes in last, after the empty
    // stack has settled, so the recorder starts with nothing from the setup itself.
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        quelmoapptest::useRecordingVelmarSDK();
        // Fixed locale and language keep checked texts such as the "Back" title independent of the
        // machine the test runs on.
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        auto started = quelmo::test::ListingService::start();
        // A fatal assertion here ends SetUp and gtest skips the test body, yet TearDown still
        // runs; that is why TearDown tests the service pointer before stopping it.
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        ASSERT_TRUE(phone.start());
        root = std::make_shared<uikit::UIViewController>();
        // The root controller stays under every pushed page, and tests compare the top controller
        // with it to tell that a page was popped.
        navigation = uikit::UINavigationController::create(root);
        phone.window()->setRootViewController(navigation);
        ASSERT_TRUE(phone.settle());
        AnalyticsEvent::setSink(events);
    }
    // Settling comes first, so that work still queued runs while the sink and the service exist.
    // The sink is shared by the whole process and is cleared so that a later test does not report
    // into this one's recorder.
    void TearDown() override {
        EXPECT_TRUE(phone.settle());
        AnalyticsEvent::setSink(nullptr);
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    // Inserts a listing into the object service's own context and saves it there. The id and title
    // are set before the save, so the stored record is already complete when a page is given it.
    std::shared_ptr<QMDEItem> storedListing(const std::string& id) {
        auto listing = quelmodal::insertNewObject<QMDEItem>(
            *quelmodal::QMDServiceFactory::objectService()->managedObjectContext());
        listing->setAdvID(id);
        // This title doubles as a marker: the service's details replace it, so tests wait for it
        // to change to know that the answer has been mapped into the record.
        listing->setTitle("Stored title");
        // Listings reach the page stored: the result list has saved them.
        quelmodal::saveContext(listing->managedObjectContext());
        return listing;
    }
    // The push is not animated. The assertion inside ends only this helper and not the test that
    // called it, so after a failed settle the caller still goes on, with the failure recorded.
    void push(const std::shared_ptr<DetailPageViewController>& page) {
        navigation->pushViewController(page, false);
        ASSERT_TRUE(phone.settle());
    }
    // Waits until the page's spinner stopped: it published or gave up.
    bool waitUntilLoaded(const DetailPageViewController& page) {
        // The spinner is held weakly, and a page without one counts as not loaded yet. A spinner
        // that never started also counts as stopped, so the page has to be pushed before this wait
        // means anything. The screen settles only if the wait succeeded.
        return foundation::RunLoop::main().runUntil([&] {
            auto spinner = page.spinner.lock();
            return spinner && !spinner->isAnimating();
        }) && phone.settle();
    }
    // Waits for the answer and runs the animations that follow it, until `predicate` holds.
    bool settleUntil(const std::function<bool()>& predicate) {
        // The limit of 400 rounds makes a condition that never holds fail the test instead of
        // hanging it. The predicate is tested before anything else, so a condition already met
        // returns at once.
        for (int round = 0; round < 400; ++round) {
            if (predicate()) return true;
            // A screen that cannot settle ends the wait early as a failure, whatever the predicate
            // would say later.
            if (!phone.settle()) return false;
            foundation::RunLoop::main().runUntil(predicate, 0.05);
        }
        // One last look catches a condition that became true during the final round's run loop.
        return predicate();
    }
    // Counts page views alone; other recorded events, such as those for interactions, do not
    // change the result.
    long screenEvents() const {
        long count = 0;
        for (const auto& event : events->events()) count += event.name() == "screen_pdp" ? 1 : 0;
        return count;
    }
    std::shared_ptr<uikit::UIAlertController> shownAlert() const {
        // Follows the presentation chain from the window's root to its end. The cast gives null
        // when the topmost controller is something else, so an alert covered by another controller
        // is not reported.
        auto top = phone.window()->rootViewController();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        return std::dynamic_pointer_cast<uikit::UIAlertController>(top);
    }

    // Declared before the controllers, so it is destroyed after the fixture's own references to
    // them.
    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<uikit::UIViewController> root;
    std::shared_ptr<uikit::UINavigationController> navigation;
    // Created with the fixture, and gtest builds a new fixture for each test, so events are
    // counted from zero every time.
    std::shared_ptr<RecordingAnalyticsSink> events = std::make_shared<RecordingAnalyticsSink>();
};

TEST_F(DetailPageOverLoopback, AStoredListingShowsAtOnceThenItsDetailsWithOnePageView) {
    auto stored = storedListing(kLoopbackListing);
    auto page = std::make_shared<DetailPageViewController>(stored);
    // The stored data shows at once, while the details load.
    page->loadViewIfNeeded();
    // Two sections are there before any answer: the pictures alone in the first, the remaining
    // rows in the second.
    ASSERT_EQ(page->cellViewModels().size(), 2u);
    EXPECT_EQ(page->listing()->title(), std::optional<std::string>("Stored title"));
    push(page);
    // The listing is asked for again at every check, so the wait follows whichever object the page
    // currently shows.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return page->listing()->title() != "Stored title"; }));
    ASSERT_TRUE(phone.settle());
    // By the time the details have been mapped and the screen has settled, the listing has to be
    // marked as seen.
    EXPECT_TRUE(page->listing()->hasSeen());
    EXPECT_EQ(page->listing()->advID(), std::optional<std::string>(kLoopbackListing));
    EXPECT_EQ(screenEvents(), 1) << "two publications, one page view";
    EXPECT_FALSE(shownAlert());
    const auto findings = phone.audit();
    EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);
}

// With only an id there is nothing stored to show, so this page has a single publication, where a
// page given a stored listing has two.
TEST_F(DetailPageOverLoopback, AnIdIsLoadedThenItsDetailsAndPublishedOnce) {
    auto page = std::make_shared<DetailPageViewController>(std::string(kLoopbackListing));
    push(page);
    ASSERT_TRUE(waitUntilLoaded(*page));
    ASSERT_TRUE(page->listing());
    EXPECT_EQ(page->listing()->advID(), std::optional<std::string>(kLoopbackListing));
    EXPECT_EQ(screenEvents(), 1);
    ASSERT_EQ(page->cellViewModels().size(), 2u);
    // The row count is compared with freshly built sections for the same listing instead of a
    // fixed number, so adding a row to the page does not break this test.
    EXPECT_EQ(page->cellViewModels()[1].size(), DetailPageDataSource::buildSections(page->listing())[1].size());
    EXPECT_EQ(navigation->topViewController(), page);
}

TEST_F(DetailPageOverLoopback, ServerErrorsAndDroppedConnectionsLeaveWithoutAnAlert) {
    struct Case {
        const char* what;
        quelmo::test::ListingServiceFault fault;
    };
    // Three kinds of failure that say nothing about the listing itself. The page has to leave
    // quietly for them, unlike the answers in the next test, which mean that the listing is
    // missing.
    const Case cases[] = {{"503", {.route = "listings/listings", .status = 503}},
                          {"522", {.route = "listings/listings", .status = 522}},
                          {"a dropped connection", {.route = "listings/listings", .drop = true}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(service->setFault(c.fault)) << c.what;
        // This reference keeps the controller alive after it is popped, which lets its spinner
        // still be read further down.
        auto page = std::make_shared<DetailPageViewController>(std::string(kLoopbackListing));
        push(page);
        ASSERT_TRUE(settleUntil([&] { return navigation->topViewController() == root; })) << c.what;
        ASSERT_TRUE(phone.settle());
        EXPECT_FALSE(shownAlert()) << c.what;
        EXPECT_FALSE(page->spinner.lock()->isAnimating()) << c.what;
        // Takes the fault back, so that the next case runs under its own fault alone.
        ASSERT_TRUE(service->reset());
    }
}

// Three answers that all have to end the same way: no listing for the id, a 404, and a body that
// cannot be read. Each pops the page and shows an alert.
TEST_F(DetailPageOverLoopback, AMissingListingShowsTheNotFoundAlertAndLeaves) {
    struct Case {
        const char* what;
        // Empty for the case where the unknown id alone leads to the alert and the service answers
        // normally.
        std::optional<quelmo::test::ListingServiceFault> fault;
        const char* id;
    };
    const Case cases[] = {
        {"an id the service does not know (an empty answer)", std::nullopt, "3999999999"},
        {"404 on the details",
         quelmo::test::ListingServiceFault{.route = "listings/listings", .status = 404, .skip = 1}, kLoopbackListing},
        {"an unreadable answer",
         quelmo::test::ListingServiceFault{.route = "listings/listings",
                                           .body = std::string(quelmo::test::ListingService::malformedBody)},
         kLoopbackListing},
    };
    for (const auto& c : cases) {
        if (c.fault) {
            ASSERT_TRUE(service->setFault(*c.fault)) << c.what;
        }
        auto page = std::make_shared<DetailPageViewController>(std::string(c.id));
        push(page);
        // The wait is for the alert and not for the pop, and the check after it then shows that
        // the page is off the stack while the alert is up.
        ASSERT_TRUE(settleUntil([&] { return shownAlert() != nullptr; })) << c.what;
        ASSERT_TRUE(phone.settle());
        EXPECT_EQ(navigation->topViewController(), root) << c.what;
        auto alert = shownAlert();
        ASSERT_TRUE(alert) << c.what;
        // The alert has to be closed before the next case, or shownAlert would find the old one at
        // once and the wait would prove nothing.
        alert->tapAction(alert->actions().front());
        ASSERT_TRUE(phone.settle());
        ASSERT_TRUE(service->reset());
    }
}

TEST_F(DetailPageOverLoopback, AModalPageIsDismissedBeforeTheAlertShows) {
    ASSERT_TRUE(service->setFault({.route = "listings/listings", .status = 404}));
    auto page = std::make_shared<DetailPageViewController>(std::string(kLoopbackListing));
    // The page is the first controller of a stack of its own, which is presented over the main
    // one, so there is nothing beneath it to pop to.
    auto modal = uikit::UINavigationController::create(page);
    bool alertWhileStillPresented = false;
    navigation->present(modal, false);
    ASSERT_TRUE(phone.settle());
    // The predicate also watches for a state that may last only a moment: an alert shown while the
    // modal stack is still presented. It notes that in a flag, because the final state could no
    // longer show it.
    ASSERT_TRUE(settleUntil([&] {
        if (shownAlert() && navigation->presentedViewController() == modal) alertWhileStillPresented = true;
        return shownAlert() != nullptr;
    }));
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(alertWhileStillPresented);
    EXPECT_EQ(modal->viewControllers().size(), 1u) << "a presented page is dismissed, not popped";
    EXPECT_NE(navigation->presentedViewController(), modal);
}

TEST_F(DetailPageOverLoopback, AnOfflineStoredListingStaysWhenItsDetailsFail) {
    ASSERT_TRUE(service->setFault({.route = "listings/listings", .status = 404}));
    auto stored = storedListing(kLoopbackListing);
    // A removal date is what makes a listing offline. The stored copy is then all there is to
    // show, so the 404 on its details must neither close the page nor raise an alert.
    stored->setRemovedAt(foundation::Date());
    auto page = std::make_shared<DetailPageViewController>(stored);
    push(page);
    // Nothing visible changes when these details fail, so the wait reads the service's request
    // log. Without proof that the request was made, the checks below would also pass for a page
    // that never asked. A failed log query counts as not yet.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] {
        auto log = service->controlAnswer("GET", "requests", "");
        return log && log.value().find("listings/listings") != std::string::npos;
    }));
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_FALSE(shownAlert());
}

TEST_F(DetailPageOverLoopback, DetailsAnsweringAfterThePageIsGoneChangeNothing) {
    // The service holds its answer until the test releases it, which puts the end of the page
    // reliably before the end of the load.
    ASSERT_TRUE(service->setFault({.route = "listings/listings", .delayUntilReleased = true}));
    auto stored = storedListing(kLoopbackListing);
    // Weak references tell whether the objects still live without keeping them alive.
    std::weak_ptr<DetailPageViewController> weakPage;
    std::weak_ptr<DetailPageDataSource> weakSource;
    {
        auto page = std::make_shared<DetailPageViewController>(stored);
        weakPage = page;
        weakSource = page->dataSource();
        push(page);
        // One held request means the load is really under way when the page is popped.
        ASSERT_TRUE(service->waitUntilHeld(1));
        navigation->popViewController(false);
        ASSERT_TRUE(phone.settle());
    }
    // Checked before the release: the request is still open here, so an expired pointer shows that
    // the pending load owns neither the page nor its data source.
    EXPECT_TRUE(weakPage.expired());
    EXPECT_TRUE(weakSource.expired()) << "the details load does not keep the data source";
    ASSERT_TRUE(service->release());
    // The service still maps its answer into the store; the page's side of it is gone.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return stored->title() != "Stored title"; }));
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(navigation->topViewController(), root);
}

// Tells a republication by comparing view model pointers, since each publication makes new ones.
// Going from none to mail must give a new first row, and so must call to mail; none to call must
// leave the same object in place.
TEST_F(DetailPageOverLoopback, ContactThroughTheFormRepublishesAndACallDoesNot) {
    struct Case {
        const char* id;
        quelmodal::ListingContactedType before, after;
        bool republished;
    };
    using Type = quelmodal::ListingContactedType;
    // One listing each: the store holds one record per listing.
    const Case cases[] = {{"3000000001", Type::none, Type::mail, true},
                          {"3000000011", Type::call, Type::mail, true},
                          {"3000000021", Type::none, Type::call, false}};
    for (const auto& c : cases) {
        auto stored = storedListing(c.id);
        stored->setContactedType(c.before);
        auto page = std::make_shared<DetailPageViewController>(stored);
        push(page);
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return page->listing()->hasSeen(); }));
        ASSERT_TRUE(phone.settle());
        // This is a copy, so the old view models stay alive and a new one cannot turn up at the
        // same address and look unchanged.
        const auto sections = page->cellViewModels();
        // The data source has to remember the contact type it last published, as the change is
        // judged against it.
        ASSERT_EQ(page->dataSource()->prevContactedType(), c.before);
        // The change is made on the listing and saved with no call to the page, so whatever the
        // page republishes comes from its own watching of the listing.
        page->listing()->setContactedType(c.after);
        quelmodal::saveContext(page->listing()->managedObjectContext());
        ASSERT_TRUE(phone.settle());
        EXPECT_EQ(page->cellViewModels()[1][0] != sections[1][0], c.republished)
            << static_cast<int>(c.before) << " to " << static_cast<int>(c.after);
        // Each page leaves before the next case, so that only one page at a time reacts to a save.
        navigation->popViewController(false);
        ASSERT_TRUE(phone.settle());
    }
}

TEST_F(DetailPageOverLoopback, TheBarTurnsOpaqueWithBackOnceThePicturesScrollAwayAndTransparentAgain) {
    auto page = std::make_shared<DetailPageViewController>(std::string(kLoopbackListing));
    push(page);
    ASSERT_TRUE(waitUntilLoaded(*page));
    EXPECT_EQ(page->currentBarStyle(), uikit::UIStatusBarStyle::lightContent);
    // A back button's title belongs to the item underneath in the stack, which is why it is read
    // from the root and not from the page.
    EXPECT_EQ(root->navigationItem()->backButtonTitle(), std::optional<std::string>(""));
    auto table = page->tableView.lock();
    // Scrolls the pictures out of sight; the later offset of 40 brings part of them back, so both
    // directions of the change are covered.
    table->setContentOffset({0, 600});
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(page->currentBarStyle(), uikit::UIStatusBarStyle::defaultStyle);
    EXPECT_EQ(root->navigationItem()->backButtonTitle(), std::optional<std::string>("Back"));
    table->setContentOffset({0, 40});
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(page->currentBarStyle(), uikit::UIStatusBarStyle::lightContent);
    std::shared_ptr<DetailPageImageTableViewCell> pictures;
    for (const auto& cell : table->visibleCells())
        if (!pictures) pictures = std::dynamic_pointer_cast<DetailPageImageTableViewCell>(cell);
    ASSERT_TRUE(pictures);
    // The carousel moves down by the share of its height that is scrolled away, times 50 points.
    // For a carousel 281.25 points high, an offset of 40 gives 40 / 281.25 × 50, about 7.1 points.
    EXPECT_NEAR(pictures->gallery.lock()->frame().origin.y, 40 / pictures->gallery.lock()->frame().height() * 50, 1e-9)
        << "the carousel's parallax";
}

TEST_F(DetailPageOverLoopback, ThePictureRowOpensTheFullScreenGalleryOnTheCurrentPictureAndOtherRowsDoNothing) {
    auto page = std::make_shared<DetailPageViewController>(std::string(kLoopbackListing));
    push(page);
    ASSERT_TRUE(waitUntilLoaded(*page));
    auto table = page->tableView.lock();
    page->tableViewDidSelectRowAtIndexPath(*table, foundation::IndexPath{1, 0});
    // This path lies beyond the page's two sections, so the page must ignore it instead of looking
    // up a row.
    page->tableViewDidSelectRowAtIndexPath(*table, foundation::IndexPath{7, 3});
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(navigation->presentedViewController()) << "only the picture row opens something";

    auto pictures = std::dynamic_pointer_cast<DetailPageImageViewModel>(page->cellViewModels()[0][0]);
    ASSERT_TRUE(pictures);
    ASSERT_GT(pictures->imagesCount(), 1);
    // Stands for a carousel turned to its second picture; the index counts from zero, and the
    // gallery has to start at the same one.
    pictures->setCurrentIndex(1);
    page->tableViewDidSelectRowAtIndexPath(*table, foundation::IndexPath{0, 0});
    ASSERT_TRUE(phone.settle());
    auto gallery = std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCImageGalleryViewController>(
        navigation->presentedViewController());
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->presentationMode(), qmuiviewcontrollers::QMUIVCImageGalleryPresentationModeFullscreen);
    EXPECT_EQ(gallery->startPageIndex(), 1);
    // The gallery gets one link per picture in the same order, which is what lets the carousel's
    // index serve as its start page.
    ASSERT_EQ(gallery->imageURLs.size(), static_cast<std::size_t>(pictures->imagesCount()));
    EXPECT_EQ(gallery->imageURLs[0], imageURL(pictures->images()[0]->url(), ImageServiceOutputSize::small));
    EXPECT_EQ(gallery->imageTitles[1], pictures->images()[1]->title());

    // Turning the gallery tracks how the device is held now; flat or unknown tracks nothing.
    using Orientation = uikit::UIDeviceOrientation;
    // Each way of holding the device with the element expected in its event; null means that no
    // event may be recorded. Upside down is among those, although it is upright too.
    const std::pair<Orientation, const char*> rotations[] = {
        {Orientation::portrait, "rotateToPortrait"},     {Orientation::landscapeLeft, "rotateToLandscape"},
        {Orientation::landscapeRight, "rotateToLandscape"}, {Orientation::faceUp, nullptr},
        {Orientation::faceDown, nullptr},                 {Orientation::unknown, nullptr},
        {Orientation::portraitUpsideDown, nullptr},
    };
    for (const auto& [orientation, element] : rotations) {
        uikit::UIDevice::currentDevice().setOrientation(orientation);
        // The count before the call is also the position of the next event, so the new event can
        // be read from it directly.
        const auto before = events->events().size();
        gallery->willChangeOrientation();
        ASSERT_EQ(events->events().size(), before + (element ? 1 : 0)) << uikit::rawValue(orientation);
        if (element) {
            EXPECT_EQ(test::eventTexts(events->events()[before])["interaction_element"], element)
                << uikit::rawValue(orientation);
        }
    }
    // The current device is shared by the whole process, so it is put back upright before anything
    // else uses it.
    uikit::UIDevice::currentDevice().setOrientation(Orientation::portrait);
    const auto before = events->events().size();
    gallery->willExitGallery();
    ASSERT_EQ(events->events().size(), before + 1);
    EXPECT_EQ(test::eventTexts(events->events()[before])["interaction_goal"], "closeFullScreenGallery");
}

TEST_F(DetailPageOverLoopback, TheSecondDetailPageShowsTheTooltipAtItsHeartOnceAndTheCountIsKept) {
    // Makes a new account store for every reading, so the count comes from what was kept and not
    // from an object the test holds.
    auto viewCount = [] { return quelmoapp::UserAccountStore().detailPageViewCount(); };
    // The starting count is not assumed to be zero; the later expectations are relative to it, one
    // more after the first page and three more at the end.
    const long counted = viewCount();
    auto first = std::make_shared<DetailPageViewController>(storedListing(kLoopbackListing));
    push(first);
    ASSERT_TRUE(waitUntilLoaded(*first));
    EXPECT_EQ(viewCount(), counted + 1);
    EXPECT_FALSE(navigation->presentedViewController()) << "no tooltip on the first detail page";
    navigation->popViewController(false);
    ASSERT_TRUE(phone.settle());

    auto second = std::make_shared<DetailPageViewController>(storedListing(kLoopbackListing));
    push(second);
    ASSERT_TRUE(waitUntilLoaded(*second));
    auto tip = navigation->presentedViewController();
    ASSERT_TRUE(tip) << "the second detail page shows the tooltip";
    EXPECT_EQ(tip, second->nudgePresenter()->watchlistPopoverTipViewController());
    auto popover = tip->popoverPresentationController();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->barButtonItem(), second->favBarButton());
    ASSERT_FALSE(second->navigationItem()->rightBarButtonItems().empty());
    EXPECT_EQ(second->navigationItem()->rightBarButtonItems()[0], second->favBarButton()) << "the heart is in the bar";
    auto heart = second->favBarButton()->view();
    // Without a window the heart has no place on the screen, and the comparison of the two frames
    // would mean nothing.
    ASSERT_TRUE(heart && heart->window());
    // Converting to a null view gives window coordinates, so the heart and the tooltip can be
    // compared although they lie in different view hierarchies.
    const auto heartFrame = heart->convertRectToView(heart->bounds(), nullptr);
    EXPECT_GE(tip->view()->convertRectToView(tip->view()->bounds(), nullptr).minY(), heartFrame.maxY())
        << "the tooltip hangs below the heart";
    // The tooltip goes before the page is popped, so that a controller found over the third page
    // could only be a new one.
    second->dismiss(false);
    ASSERT_TRUE(phone.settle());
    navigation->popViewController(false);
    ASSERT_TRUE(phone.settle());

    auto third = std::make_shared<DetailPageViewController>(std::string(kLoopbackListing));
    push(third);
    ASSERT_TRUE(waitUntilLoaded(*third));
    EXPECT_FALSE(navigation->presentedViewController()) << "the tooltip is shown once";
    // What the next launch reads: the count and the flag are in the standard defaults' file.
    foundation::UserDefaults::standardUserDefaults()->synchronize();
    const std::filesystem::path written = foundation::UserDefaults::standardUserDefaults()->filePath();
    // The copy is opened under a name of its own, so the values are read from the written file and
    // not from what the standard defaults hold in memory.
    std::filesystem::copy_file(written, written.parent_path() / "next-launch.plist",
                               std::filesystem::copy_options::overwrite_existing);
    auto nextLaunch = foundation::UserDefaults::create("next-launch");
    ASSERT_TRUE(nextLaunch);
    // Makes sure that the new defaults really use the copied file; otherwise the two checks below
    // would be reading something else.
    ASSERT_EQ(nextLaunch->filePath(), (written.parent_path() / "next-launch.plist").string());
    EXPECT_EQ(quelmoapp::UserAccountStore(nextLaunch).detailPageViewCount(), counted + 3);
    EXPECT_TRUE(quelmoapp::UserAccountStore(nextLaunch).wasFavouritesTooltipPresented());
}

// The application of the restoration round trip: a navigation controller as the window's root.
class RestoringAppDelegate final : public uikit::UIApplicationDelegate {
public:
    explicit RestoringAppDelegate(std::shared_ptr<uikit::UIWindow> window) : window(std::move(window)) {}
    // The stack is built here because UIKit restores state after this call and before launching
    // finishes, so the saved controllers need their container by then.
    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
        stack = std::make_shared<uikit::UINavigationController>();
        // UIKit saves and restores only controllers that have a restoration identifier, and skips
        // the children of one that has none. The same identifier in both launches ties the saved
        // stack to the new one.
        stack->setRestorationIdentifier("root");
        window->setRootViewController(stack);
        return true;
    }
    // This answer and the next one opt in to saving and to restoring; UIKit does neither for an
    // application that does not agree.
    bool applicationShouldSaveApplicationState(uikit::UIApplication&, foundation::NSKeyedArchiver&) override {
        return true;
    }
    bool applicationShouldRestoreApplicationState(uikit::UIApplication&, foundation::NSKeyedUnarchiver&) override {
        return true;
    }
    std::shared_ptr<uikit::UIWindow> window;
    // Null until launch, and created empty, so a page found in it after the second launch came
    // from restoration.
    std::shared_ptr<uikit::UINavigationController> stack;
};

TEST_F(DetailPageOverLoopback, RestorationRebuildsThePageByItsIdAndShowsTheStoredListing) {
    // Kept outside the first launch's block, as the restored page gets only an id and has to find
    // the stored listing by it.
    auto stored = storedListing(kLoopbackListing);
    {
        auto app = uikit::UIApplication::create();
        auto delegate = std::make_shared<RestoringAppDelegate>(phone.window());
        app->setDelegate(delegate);
        uikit::UIApplicationDriver driver(app);
        ASSERT_TRUE(driver.launch());
        auto page = std::make_shared<DetailPageViewController>(stored);
        delegate->stack->setViewControllers({page}, false);
        ASSERT_TRUE(waitUntilLoaded(*page));
        ASSERT_TRUE(driver.enterBackground());
        // Confirms that state was written, so that an empty stack later would point at restoring
        // and not at saving.
        ASSERT_TRUE(app->didSaveRestorableState());
        // Takes the first launch's stack off the window, which would otherwise keep it and its
        // page alive into the second launch.
        phone.window()->setRootViewController(nullptr);
        ASSERT_TRUE(phone.settle());
    }
    // The next launch.
    auto app = uikit::UIApplication::create();
    auto delegate = std::make_shared<RestoringAppDelegate>(phone.window());
    app->setDelegate(delegate);
    uikit::UIApplicationDriver driver(app);
    ASSERT_TRUE(driver.launch());
    ASSERT_TRUE(phone.settle());
    ASSERT_EQ(delegate->stack->viewControllers().size(), 1u);
    auto restored = std::dynamic_pointer_cast<DetailPageViewController>(delegate->stack->viewControllers().front());
    ASSERT_TRUE(restored);
    // The id is checked before the wait, because it is what the page was rebuilt from and what its
    // load depends on.
    EXPECT_EQ(restored->advId(), std::optional<std::string>(kLoopbackListing));
    ASSERT_TRUE(waitUntilLoaded(*restored));
    ASSERT_EQ(restored->cellViewModels().size(), 2u);
    EXPECT_EQ(restored->listing()->advID(), std::optional<std::string>(kLoopbackListing));
    EXPECT_FALSE(delegate->stack->isNavigationBarHidden());
}

}  // namespace
