// The contact screen over the local listing service: loading its listings,
// sending one batch, the endings of success and failure, and what each
// leaves marked and tracked.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgeViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContainerViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using quelmoapp::AnalyticsEvent;
using quelmoapp::QMAContactFormContainerViewController;
using quelmoapp::QMAContactFormViewController;
using quelmodal::QMDEItem;

// Drives the contact screen in a phone window whose root controller presents it, against a local
// listing service started for each test. A test puts listings into the store with stored(), opens
// the screen with open(), waits for the form with formWithListings(), fills it and sends. It then
// compares what the service kept with what the analytics sink, the tracking SDK and the
// notification counter recorded.
class ContactScreenTest : public quelmo::test::PhoneScreenTest {
protected:
    // The service is running before a test can open a screen, because listings missing from the
    // store are loaded from it. The sink and the observer are in place before the test body too,
    // so nothing that a send reports is lost.
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_CH"));
        velmar = quelmoapptest::useRecordingVelmarSDK();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        root = std::make_shared<uikit::UIViewController>();
        quelmo::test::PhoneScreen::Options options;
        options.root = root;
        startPhone(options);
        AnalyticsEvent::setSink(sink);
        // The installation's one favourites nudge was shown: a send ends with the confirmation.
        quelmoapp::UserAccountStore().setWasFavouritesMailNudgeShown(true);
        // The observer captures this pointer by value, so the count it increments stays valid even
        // if the fixture's own member is gone.
        sentForms = std::make_shared<int>(0);
        token = foundation::NotificationCenter::defaultCenter()->addObserver(
            std::string(quelmoapp::didSendContactForm), nullptr, nullptr,
            [count = sentForms](const foundation::Notification&) { ++*count; });
    }
    // The base class takes the phone down first, while the sink and the observer are still
    // installed. The sink and the locale are set through static calls and would otherwise carry
    // over into the next test.
    void TearDown() override {
        quelmo::test::PhoneScreenTest::TearDown();
        token.reset();
        AnalyticsEvent::setSink(nullptr);
        foundation::Locale::setCurrent(std::nullopt);
    }

    // Inserts a record into the object service's own context, where the screen looks for listings.
    // The same object is returned, so a test can change it before opening the screen and read its
    // contacted mark after a send.
    std::shared_ptr<QMDEItem> stored(const std::string& advID) {
        auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
        auto item = quelmodal::insertNewObject<QMDEItem>(*context);
        item->setAdvID(advID);
        item->setTitle("Listing " + advID);
        // fill() sets the address rows and uses each row without a null check, so a form that is
        // filled needs a type whose description has them. With mini, for instance, there is no
        // "street" row.
        item->setContactFormType(quelmodal::QMDEContactFormType::maxi);
        // A favourited listing is one condition for the mail nudge. SetUp records the nudge as
        // already shown, so a send still ends with the "Message sent" alert unless a test clears
        // that flag.
        item->setIsFavourited(true);
        return item;
    }

    /// Runs the interface until `predicate` holds; network answers arrive in between.
    bool settleUntil(const std::function<bool()>& predicate) {
        // At most 600 rounds of up to 50 ms of waiting, about 30 seconds plus the settling itself.
        // A phone that can't settle ends the loop at once with false.
        for (int round = 0; round < 600; ++round) {
            if (!phone.settle()) return false;
            if (predicate()) return true;
            (void)quelmo::test::runMainUntil(predicate, std::chrono::milliseconds(50));
        }
        // The last round waits after its check, so an answer that arrived during that wait is
        // still noticed here.
        return predicate();
    }

    // Replaces both navigation and screen, so tests that loop over cases act on the screen opened
    // last. The contact screen is the first controller inside the navigation controller; what the
    // root presents is the navigation controller, which later comparisons rely on.
    void open(const std::vector<std::string>& ids) {
        navigation = quelmoapp::makeContactFormNavigationController(ids);
        ASSERT_TRUE(navigation);
        screen =
            std::dynamic_pointer_cast<QMAContactFormContainerViewController>(navigation->viewControllers().front());
        ASSERT_TRUE(screen);
        root->present(navigation, true);
        ASSERT_TRUE(phone.settle());
    }
    // Listings arrive asynchronously, so a form that exists but has no items yet doesn't count as
    // ready. A timeout is recorded as a failure without stopping the test, and the result can then
    // be null, which is why callers assert on it.
    std::shared_ptr<QMAContactFormViewController> formWithListings() {
        EXPECT_TRUE(settleUntil([&] {
            auto form = screen->contactFormViewController();
            return form && !form->items().empty();
        }));
        return screen->contactFormViewController();
    }
    // Writes the values straight into the configuration's rows, without going through text fields
    // or the keyboard. The rows must exist already, so the form has to be loaded first. The
    // message row is not touched. A first name of " " makes a form whose rows are valid but whose
    // inquiry can't be built.
    static void fill(QMAContactFormViewController& form, const std::string& firstName = "Ana") {
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"firstname", firstName},
                                                                                          {"lastname", "Muster"},
                                                                                          {"email", "ana@example.test"},
                                                                                          {"street", "Road 1"},
                                                                                          {"zip", "8000"},
                                                                                          {"city", "Town"},
                                                                                          {"country", "CH"}})
            form.configuration()->findRowByName(name)->setRowValue(value);
    }
    // Returns null both when the last controller is no alert and when the alert has another title.
    // That makes it usable as a polling condition while an overlay or the form itself is still on
    // top.
    std::shared_ptr<uikit::UIAlertController> alertTitled(const std::string& title) {
        // The shown alert is the last of the presented chain (the alerts helper never names an alert).
        uikit::UIViewControllerPtr shown = root;
        while (shown->presentedViewController()) shown = shown->presentedViewController();
        auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(shown);
        return alert && alert->title() == title ? alert : nullptr;
    }
    // Reads the requests the service kept, through its control interface. A failed answer is
    // recorded as a failure and read as an empty array, so parsing gets valid JSON either way.
    nlohmann::json inquiries() {
        auto answer = service->controlAnswer("GET", "contact-requests");
        EXPECT_TRUE(answer.ok());
        return nlohmann::json::parse(answer.ok() ? answer.value() : "[]");
    }
    std::vector<AnalyticsEvent> leads() const {
        std::vector<AnalyticsEvent> found;
        for (const auto& event : sink->events())
            if (event.name() == "lead") found.push_back(event);
        return found;
    }
    // Compares the whole payload, so an event with an additional key or another value is not
    // counted. The recorder keeps its events for the whole test, which makes this a running total
    // across several sends.
    std::size_t contactFormTrackingEvents() const {
        std::size_t count = 0;
        for (const auto& event : velmar->events)
            if (event.payload == foundation::Value::Dictionary{{"interestedForm", "interestedFormConf"}}) ++count;
        return count;
    }
    // Replaces the form's connection check with one that says yes, so the outcome is decided by
    // the service's answer. It returns with the alert still showing; the caller has to tap it
    // away.
    void sendAndWaitFor(QMAContactFormViewController& form, const std::string& alertTitle) {
        form.setConnectionAvailable([] { return true; });
        form.sendFormAction();
        EXPECT_TRUE(settleUntil([&] { return alertTitled(alertTitle) != nullptr; })) << alertTitle;
    }

    std::shared_ptr<quelmoapptest::RecordingVelmarSDK> velmar;
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<uikit::UIViewController> root;
    // Created with the fixture because SetUp hands this same object to AnalyticsEvent, and tests
    // read the recorded events from it.
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<int> sentForms;
    std::shared_ptr<foundation::NotificationObserverToken> token;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<QMAContactFormContainerViewController> screen;
};

// Each lead is matched by position: lead 0 carries the first listing's id and the id of the
// inquiry created earliest, lead 1 the second of both. An inquiry's own listing id takes no part
// in the comparison, since two requests of one batch may reach the service in either order.
TEST_F(ContactScreenTest, TwoListingsGoOutAsOneBatchAndPairTheirLeadsByCreationOrder) {
    auto first = stored("3000000001");
    auto second = stored("3000000011");
    // Set on the shared manager before the send, because each lead is expected to carry it as its
    // "interaction_container".
    quelmoapp::QMAGtmTrackingManager::sharedInstance()->setPageLeadType(
        quelmoapp::QMAGtmTrackingManagerLeadType::stickyButtonPdp);
    open({"3000000001", "3000000011"});
    auto form = formWithListings();
    ASSERT_TRUE(form);
    fill(*form);
    sendAndWaitFor(*form, "Message sent");

    auto kept = inquiries();
    ASSERT_EQ(kept.size(), 2u);
    // Sorted by creation time so that the check doesn't depend on the order in which the service
    // lists its requests.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a["createdAt"] < b["createdAt"]; });
    const auto sent = leads();
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<std::shared_ptr<QMDEItem>> items{first, second};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].metadata()["listingID"].stringOr(""), *items[i]->advID()) << i;
        EXPECT_EQ(sent[i].metadata()["tech_leadId"].stringOr(""), kept[i]["id"].get<std::string>()) << i;
        EXPECT_EQ(sent[i].metadata()["interaction_container"].stringOr(""), "stickyButtonPdp") << i;
        EXPECT_EQ(kept[i]["body"]["firstName"], "Ana");
    }
    // Both records change, one mark per listing; after a failed send the same field is expected to
    // be 0.
    EXPECT_EQ(first->contactedTypeRaw(), 2);
    EXPECT_EQ(second->contactedTypeRaw(), 2);
    // The notification and the tracking event belong to the batch, so two listings still give one
    // of each, while the lead count kept by the tracking manager follows the listings and reads
    // "2".
    EXPECT_EQ(*sentForms, 1);
    EXPECT_EQ(contactFormTrackingEvents(), 1u);
    EXPECT_EQ(quelmoapp::QMAGtmTrackingManager::sharedInstance()->numberLeads(), "2");

    // The personal data is kept for the next form; the confirmation closes the whole screen.
    EXPECT_EQ(quelmoapp::loadContactFormData().value_or(foundation::Value::Dictionary{})["firstname"], "Ana");
    ASSERT_TRUE(uikit::UIScreenDriver(window).tapLabel("OK"));
    EXPECT_TRUE(settleUntil([&] { return root->presentedViewController() == nullptr; }));
}

// Runs two kinds of failure through the same steps. In both, one listing of the pair can't be
// contacted, and the other must stay unmarked as well: no contacted mark, no notification, no
// lead.
TEST_F(ContactScreenTest, AFailedInquiryMarksNothingAndLeavesTheScreenOpen) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
    };
    const std::vector<Case> cases = {
        {"one of two failing",
         [&] {
             quelmo::test::ListingServiceFault fault;
             fault.route = "inquiries/contact-request";
             fault.status = 500;
             // The fault applies to requests whose body contains this id, so the request for
             // 3000000001 is answered normally and the batch fails through its other half.
             fault.matchBody = "3000000011";
             ASSERT_TRUE(service->setFault(fault).ok());
         }},
        {"a withdrawn listing",
         [&] {
             // The listing is removed at the service while its record stays in the local store, so
             // the form can still open with it and the failure comes with the send.
             ASSERT_TRUE(service->controlAnswer("PATCH", "listings", R"({"id": "3000000011", "deleted": true})").ok());
         }},
    };
    auto first = stored("3000000001");
    auto second = stored("3000000011");
    // Not reset between cases, because the recorder isn't either: one tracking event is expected
    // after the first case and two after the second.
    std::size_t batches = 0;
    for (const auto& c : cases) {
        c.breakIt();
        open({"3000000001", "3000000011"});
        auto form = formWithListings();
        ASSERT_TRUE(form) << c.what;
        fill(*form);
        sendAndWaitFor(*form, "Message not sent");
        EXPECT_EQ(contactFormTrackingEvents(), ++batches) << c.what << ": the tracking event is sent on failure too";
        EXPECT_EQ(first->contactedTypeRaw(), 0) << c.what;
        EXPECT_EQ(second->contactedTypeRaw(), 0) << c.what;
        EXPECT_EQ(*sentForms, 0) << c.what;
        EXPECT_TRUE(leads().empty()) << c.what;

        ASSERT_TRUE(uikit::UIScreenDriver(window).tapLabel("OK"));
        ASSERT_TRUE(phone.settle());
        // Tapping OK removes the alert alone. The root still presents the same navigation
        // controller, and the row below still holds the typed name, so the person can try again.
        EXPECT_EQ(root->presentedViewController(), navigation) << c.what << ": the form stays open";
        EXPECT_EQ(form->configuration()->findRowByName("firstname")->rowValue(), "Ana") << c.what;
        // The form stays open after a failure, so the test closes it itself. The service is then
        // reset, which keeps one case's fault or removed listing out of the next.
        root->dismiss(false);
        ASSERT_TRUE(phone.settle());
        ASSERT_TRUE(service->reset().ok());
    }
}

// A first name of one space passes the row check, but no inquiry can be built from it. The person
// sees the same alert as for an invalid row, and because nothing goes out there is no tracking
// event, unlike after a failed request.
TEST_F(ContactScreenTest, AListingWithoutACompleteInquiryStopsTheSendLikeAnInvalidRow) {
    stored("3000000001");
    open({"3000000001"});
    auto form = formWithListings();
    ASSERT_TRUE(form);
    fill(*form, " ");
    form->setConnectionAvailable([] { return true; });
    form->sendFormAction();
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(alertTitled("Please check your input"));
    EXPECT_TRUE(inquiries().empty());
    EXPECT_EQ(contactFormTrackingEvents(), 0u);
    ASSERT_TRUE(uikit::UIScreenDriver(window).tapLabel("OK"));
}

TEST_F(ContactScreenTest, ListingsComeFromTheStoreOrTheServiceInIdOrder) {
    stored("3000000001");
    // One paused listing among the three is enough to change the button's title.
    stored("3000000021")->setPaused(true);
    // The middle id is not in the store, so its listing has to come from the service. It still
    // appears between the two stored ones, although it becomes available later than they do.
    open({"3000000001", "3000000011", "3000000021"});
    auto form = formWithListings();
    ASSERT_TRUE(form);
    std::vector<std::string> ids;
    for (const auto& item : form->items()) ids.push_back(item->advID().value_or(""));
    EXPECT_EQ(ids, (std::vector<std::string>{"3000000001", "3000000011", "3000000021"}));
    EXPECT_EQ(screen->sendFormButton.lock()->currentTitle(), "Send anyway")
        << "a paused listing renames the send button";
}

// With a single id that neither the store nor the service knows, there is nothing to show a form
// for. Acknowledging the alert therefore closes the whole screen, where a failed send would leave
// it open.
TEST_F(ContactScreenTest, AnUnknownOnlyIdShowsTheLoadFailureAndClosesTheScreen) {
    open({"3999999999"});
    ASSERT_TRUE(settleUntil([&] { return alertTitled("Error") != nullptr; }));
    EXPECT_EQ(alertTitled("Error")->message(), "Could not load item details");
    ASSERT_TRUE(uikit::UIScreenDriver(window).tapLabel("OK"));
    EXPECT_TRUE(settleUntil([&] { return root->presentedViewController() == nullptr; }));
}

}  // namespace

namespace {

TEST_F(ContactScreenTest, BackgroundingMergesThePersonalDataLikeASend) {
    auto path = quelmoapp::contactFormDataURL();
    ASSERT_TRUE(path);
    // Written before the screen opens, since the form takes its starting values from this file.
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(
                    foundation::Value(foundation::Value::Dictionary{{"street", "Road 9"}, {"firstname", "Old"}}), *path,
                    foundation::PropertyListFormat::xml)
                    .ok());
    // Replaces the type set by stored(), so the form has no "street" row and the stored street
    // can't come from a row when the file is written again.
    stored("3000000001")->setContactFormType(quelmodal::QMDEContactFormType::mini);
    open({"3000000001"});
    auto form = formWithListings();
    ASSERT_TRUE(form);
    ASSERT_FALSE(form->configuration()->findRowByName("street")) << "the description without address rows";
    EXPECT_EQ(form->configuration()->findRowByName("firstname")->rowValue(), "Old") << "prefilled from the file";
    form->configuration()->findRowByName("firstname")->setRowValue("Ana");
    foundation::NSKeyedArchiver coder;
    // The container and the form inside it are both encoded, so the check doesn't depend on which
    // of them saves the data. "firstname" goes from "Old" to "Ana" and "street" keeps "Road 9".
    screen->encodeRestorableState(coder);
    form->encodeRestorableState(coder);
    const auto kept = quelmoapp::loadContactFormData().value_or(foundation::Value::Dictionary{});
    EXPECT_EQ(kept["firstname"], "Ana");
    EXPECT_EQ(kept["street"], "Road 9") << "the other description's rows stay";
}

}  // namespace

namespace {

// Looks at the values alone, so the event is recognised under whichever key it carries
// "cancelMessage".
bool isCancelMessageEvent(const AnalyticsEvent& event) {
    for (const auto& entry : event.metadata())
        if (entry.value == foundation::Value("cancelMessage")) return true;
    return false;
}

TEST_F(ContactScreenTest, CancelTracksTheDetailPageEventForOneListingOnlyAndCloses) {
    stored("3000000001");
    stored("3000000011");
    for (const auto& ids : std::vector<std::vector<std::string>>{{"3000000001"}, {"3000000001", "3000000011"}}) {
        // The sink keeps the events of the earlier pass, so counting starts at the index reached
        // before this screen opened.
        const auto before = sink->events().size();
        open(ids);
        ASSERT_TRUE(formWithListings());
        screen->cancelButtonPressed();
        EXPECT_TRUE(settleUntil([&] { return root->presentedViewController() == nullptr; }));
        std::size_t cancels = 0;
        // The bool adds 0 or 1: the pass with one id must end at 1, the pass with two ids at 0.
        for (std::size_t i = before; i < sink->events().size(); ++i) cancels += isCancelMessageEvent(sink->events()[i]);
        EXPECT_EQ(cancels, ids.size() == 1 ? 1u : 0u) << ids.size() << " ids";
    }
}

}  // namespace

namespace {

// The first controller is never presented and serves to produce an archive holding an unknown id.
// That id would bring up the "Error" alert on a normal opening, which makes its absence after a
// restore meaningful.
TEST_F(ContactScreenTest, RestoringStateLoadsTheArchivedIdsWithoutTheLoadFailureAlert) {
    auto archived = quelmoapp::makeContactFormNavigationController({"3999999999"});
    ASSERT_TRUE(archived);
    foundation::NSKeyedArchiver coder;
    archived->viewControllers().front()->encodeRestorableState(coder);
    auto data = coder.encodedData();
    ASSERT_TRUE(data.ok());
    auto decoder = foundation::NSKeyedUnarchiver::create(data.value());
    ASSERT_TRUE(decoder.ok());

    navigation = quelmoapp::makeContactFormNavigationController({});
    screen = std::dynamic_pointer_cast<QMAContactFormContainerViewController>(navigation->viewControllers().front());
    // Decoding comes before presenting, because the load starts with the view and has to find the
    // archived ids. The controller itself was created with none.
    screen->decodeRestorableState(*decoder.value());
    EXPECT_EQ(screen->advIDs(), std::vector<std::string>{"3999999999"});
    root->present(navigation, true);
    ASSERT_TRUE(phone.settle());
    // The load started as the view loaded; it has ended once the shared spinner stops.
    ASSERT_TRUE(settleUntil([&] { return !screen->spinner()->isAnimating(); }));
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "no load-failure alert while restoring";
    EXPECT_EQ(root->presentedViewController(), navigation);
}

}  // namespace

namespace {

// The nudge needs a favourited listing and an installation that hasn't shown it yet. The first
// case meets both conditions and the other two miss one each, so they end with the alert.
TEST_F(ContactScreenTest, AWatchlistedListingEndsWithTheMailNudgeOnceAndAnyOtherWithTheConfirmation) {
    struct Case {
        const char* what;
        const char* id;
        bool favourited, nudgeShownBefore, nudge;
    };
    // One listing each: the store holds one record per listing.
    const Case cases[] = {{"watchlisted", "3000000001", true, false, true},
                          {"not watchlisted", "3000000011", false, false, false},
                          {"watchlisted after the installation's nudge", "3000000021", true, true, false}};
    for (const auto& c : cases) {
        // Set anew for each case, because SetUp marks the nudge as shown and the first case does
        // so again by showing it.
        quelmoapp::UserAccountStore().setWasFavouritesMailNudgeShown(c.nudgeShownBefore);
        stored(c.id)->setIsFavourited(c.favourited);
        open({c.id});
        auto form = formWithListings();
        ASSERT_TRUE(form) << c.what;
        fill(*form);
        bool completed = false;
        // Set to true by a reported success. It is read after the screen has closed, so both
        // endings have to report the send by then.
        form->setCompletionHandler([&completed](bool sent) { completed = sent; });
        form->setConnectionAvailable([] { return true; });
        form->sendFormAction();
        // The overlay leaves, then the ending shows over the contact screen.
        auto shown = [&] { return navigation->presentedViewController(); };
        // The activity overlay is presented from the same navigation controller as the ending, so
        // a presented controller alone doesn't show that the send is over.
        ASSERT_TRUE(settleUntil([&] {
            return shown() &&
                   !std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCActivityOverlayViewController>(shown());
        })) << c.what;
        auto nudge = std::dynamic_pointer_cast<quelmoapp::WatchlistNudgeViewController>(shown());
        EXPECT_EQ(nudge != nullptr, c.nudge) << c.what;
        EXPECT_EQ(alertTitled("Message sent") != nullptr, !c.nudge) << c.what;
        // Showing the nudge sets the flag, and the plain confirmation leaves it as it was: the
        // second case starts with false and must still read false.
        EXPECT_EQ(quelmoapp::UserAccountStore().wasFavouritesMailNudgeShown(), c.nudge || c.nudgeShownBefore) << c.what;
        if (nudge) {
            // Closing the nudge reports the send and closes the whole contact screen.
            form->watchlistNudgePresenter()->controllerDidTapOnClose(*nudge);
        } else {
            ASSERT_TRUE(uikit::UIScreenDriver(window).tapLabel("OK")) << c.what;
        }
        EXPECT_TRUE(settleUntil([&] { return root->presentedViewController() == nullptr; })) << c.what;
        EXPECT_TRUE(completed) << c.what;
        ASSERT_TRUE(phone.settle());
    }
}

// Covers a single paused listing and a pair in which one is paused, which is enough for the
// banner. After the size change the banner must be gone, and the next layout pass must create a
// new one.
TEST_F(ContactScreenTest, APausedListingPutsTheBannerAboveTheFormAndARotationRebuildsIt) {
    using HeaderType = quelmoapp::ContactedTableHeaderView::HeaderType;
    struct Case {
        std::vector<std::string> ids;
        HeaderType expected;
    };
    stored("3000000001")->setPaused(true);
    stored("3000000011");
    const Case cases[] = {{{"3000000001"}, HeaderType::contactFormPausedSingle},
                          {{"3000000011", "3000000001"}, HeaderType::contactFormPausedMultiple}};
    for (const auto& c : cases) {
        open(c.ids);
        auto form = formWithListings();
        ASSERT_TRUE(form);
        ASSERT_TRUE(phone.settle());
        auto banner = form->contactedView();
        ASSERT_TRUE(banner) << c.ids.size() << " listings";
        EXPECT_EQ(form->tableView()->tableHeaderView(), banner);
        EXPECT_FALSE(banner->isHidden());
        // The single form names the listing's state before the text; the one for several has no title part.
        const auto text = banner->contactedLabel()->attributedText()
                              ? banner->contactedLabel()->attributedText()->string()
                              : std::string();
        // Finding the prefix at position 0 means the text starts with it. That is required for the
        // single form and ruled out for the one with several listings.
        EXPECT_EQ(text.rfind("Send anyway: ", 0) == 0, c.expected == HeaderType::contactFormPausedSingle) << text;
        const auto width = form->view()->bounds().width();
        EXPECT_EQ(banner->frame().width(), width);
        // The label wraps 50 points short of the form's width, so a form 390 points wide gives it
        // 340. The banner has to be at least as tall as its text needs at the full width.
        EXPECT_EQ(banner->labelPreferredMaxLayoutWidth(), width - 50);
        EXPECT_GE(banner->frame().height(), banner->sizeThatFits({width, 0}).height);

        uikit::UIViewControllerTransitionCoordinator coordinator(0.3, false);
        // Announces the new size without resizing the view. The coordinator's animations are run
        // by hand, and the layout pass further down has to be requested explicitly.
        form->viewWillTransitionToSize({844, 390}, coordinator);
        coordinator.runAlongsideAnimations();
        EXPECT_FALSE(form->contactedView()) << "the banner goes with the old width";
        EXPECT_FALSE(form->tableView()->tableHeaderView());
        form->view()->setNeedsLayout();
        form->view()->layoutIfNeeded();
        ASSERT_TRUE(form->contactedView()) << "the next layout builds it again";
        // The local variable still owns the old banner, so a new one can't reuse its address and
        // the comparison really tells the two apart.
        EXPECT_NE(form->contactedView(), banner);
        EXPECT_EQ(form->tableView()->tableHeaderView(), form->contactedView());
        root->dismiss(false);
        ASSERT_TRUE(phone.settle());
    }
}

}  // namespace

namespace {

// Searches depth first, testing a view before its subviews, and returns the first text field in
// subview order or null if the tree holds none.
std::shared_ptr<uikit::UITextField> firstTextFieldIn(const uikit::UIViewPtr& view) {
    if (auto field = std::dynamic_pointer_cast<uikit::UITextField>(view)) return field;
    for (const auto& child : view->subviews())
        if (auto field = firstTextFieldIn(child)) return field;
    return nullptr;
}

}  // namespace

TEST_F(ContactScreenTest, TheSendButtonRidesOnTheKeyboardAndTheFieldTypedIntoStaysInSight) {
    stored("3000000001");
    open({"3000000001"});
    auto form = formWithListings();
    ASSERT_TRUE(form);
    // A null target view means window coordinates, the one space in which the button, the field
    // and the keyboard can be compared although they sit in different views.
    auto inWindow = [](const uikit::UIViewPtr& view) { return view->convertRectToView(view->bounds(), nullptr); };
    auto send = screen->sendFormButton.lock();
    ASSERT_TRUE(send);
    // Measured before the keyboard appears, as the position the button must return to exactly.
    const auto resting = inWindow(send);
    auto field = firstTextFieldIn(form->view());
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(phone.settle());

    const auto keyboard = uikit::UIKeyboard::frame();
    ASSERT_FALSE(keyboard.isEmpty());
    // The y axis points down, so the button's lower edge must lie at or above the keyboard's upper
    // edge. The same comparison below puts the field above the button, giving the order field,
    // button, keyboard.
    EXPECT_LE(inWindow(send).maxY(), keyboard.minY());
    EXPECT_TRUE(field->isFirstResponder()) << "the field typed into keeps the keyboard";
    EXPECT_LE(inWindow(field).maxY(), inWindow(send).minY());
    auto underKeyboard = phone.audit();
    // Drops findings of other kinds, so the test fails on keyboard overlaps alone.
    std::erase_if(underKeyboard, [](const auto& f) { return f.check != uikit::UIScreenAuditCheck::keyboard; });
    EXPECT_TRUE(underKeyboard.empty()) << uikit::describeScreenAuditFindings(underKeyboard);

    field->resignFirstResponder();
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(inWindow(send), resting) << "back at the foot once the keyboard goes";
}
