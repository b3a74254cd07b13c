// The detail page's actions: the call sheet and dialling of the contact
// data, the share link, and on a page over the local listing service the
// heart with its watchlist notification, the share sheet, the contact bar
// (swap flag, offline state) and what a call leaves behind.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageContactData.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContainerViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/DetailPageTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::AnalyticsEvent;
using quelmoapp::DetailPageAdvertiserPhoneType;
using quelmoapp::DetailPageContactData;
using quelmoapp::DetailPageTableViewCell;
using quelmoapp::DetailPageViewController;
using quelmoapp::DetailPageViewModelPtr;
using quelmoapp::QMAContactFormContainerViewController;
using quelmoapp::RecordingAnalyticsSink;
using quelmoapp::RemoteConfigKeys;
using quelmoapp::RemoteConfigProviding;
using quelmoapp::UserAccountStore;
using quelmoapp::WatchlistEntryChangedItems;
using quelmodal::QMDEItem;

// Records what would leave the application.
class DialRecorder final : public quelmoapp::URLOpener {
public:
    bool canOpenURL(const foundation::URL&) override { return true; }
    void open(const foundation::URL& url, foundation::Value::Dictionary,
              foundation::UniqueFunction<void(bool)>) override {
        opened.push_back(url.absoluteString());
    }
    std::vector<std::string> opened;
};

// Keeps what the contact data asks it to present.
class SheetRecorder final : public quelmoapp::DetailPageTableViewCellDelegate {
public:
    void cellDidChangeHeight(DetailPageTableViewCell&) override {}
    void doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr&) override {
        presented.push_back(controller);
    }
    std::vector<uikit::UIViewControllerPtr> presented;
};

class SwapFlagStub final : public RemoteConfigProviding {
public:
    explicit SwapFlagStub(bool on) : on_(on) {}
    bool isEnabled(RemoteConfigKeys) const override { return on_; }
    void fetch(foundation::Completion<void> completion) const override { completion(foundation::Result<void>()); }

private:
    bool on_;
};

// A section cell that asks nothing.
class SilentSectionCell final : public DetailPageTableViewCell {
public:
    SilentSectionCell() : DetailPageTableViewCell(std::string("SilentSectionCell")) {}
    void configureCell(const DetailPageViewModelPtr&) override {}
};

// The recorded event is the built one: its name and its parameters (sending adds the common ones).
::testing::AssertionResult sentAs(const AnalyticsEvent& sent, const AnalyticsEvent& built) {
    if (sent.name() != built.name())
        return ::testing::AssertionFailure() << "sent " << sent.name() << ", expected " << built.name();
    const auto texts = quelmoapp::test::eventTexts(sent);
    for (const auto& [key, value] : quelmoapp::test::eventTexts(built)) {
        const auto found = texts.find(key);
        if (found == texts.end() || found->second != value)
            return ::testing::AssertionFailure()
                   << key << " is " << (found == texts.end() ? "missing" : found->second) << ", expected " << value;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> sheetActionTitles(const uikit::UIAlertController& sheet) {
    std::vector<std::string> titles;
    for (const auto& action : sheet.actions()) titles.push_back(action->title().value_or(""));
    return titles;
}

class DetailPageContactDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        AnalyticsEvent::setSink(events);
    }
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    std::shared_ptr<DialRecorder> opener = std::make_shared<DialRecorder>();
    std::shared_ptr<RecordingAnalyticsSink> events = std::make_shared<RecordingAnalyticsSink>();
    std::shared_ptr<QMDEItem> listing = quelmoapptest::newStoredListing();
};

TEST_F(DetailPageContactDataTest, OneUsableNumberIsDialledAtOnceWithoutBlanksAndTracked) {
    struct Case {
        const char* what;
        std::optional<std::string> contact, viewing;
        bool canBeCalled;
        std::vector<std::string> opened;
        std::optional<AnalyticsEvent> tracked;
    };
    const Case cases[] = {
        {"a contact number in digit groups",
         "+41 44 123 45 67",
         std::nullopt,
         true,
         {"tel://+41441234567"},
         quelmoapp::QMAnalytics::DetailPage::phoneNumberCalled(*listing, true)},
        {"a viewing number only",
         std::nullopt,
         "044 987 65 43",
         true,
         {"tel://0449876543"},
         quelmoapp::QMAnalytics::DetailPage::viewingPhoneNumberCalled(*listing, true)},
        {"an empty contact number", "", std::nullopt, true, {}, std::nullopt},
        // Nothing to dial: no call and no completion, though the request is still tracked.
        {"a contact number of blanks only",
         "   ",
         std::nullopt,
         true,
         {},
         quelmoapp::QMAnalytics::DetailPage::phoneNumberCalled(*listing, true)},
        {"no number", std::nullopt, std::nullopt, false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        opener->opened.clear();
        const auto before = events->events().size();
        DetailPageContactData data(c.contact, c.viewing, opener);
        auto presenter = std::make_shared<SheetRecorder>();
        data.delegate = presenter;
        EXPECT_EQ(data.canBeCalled(), c.canBeCalled) << c.what;
        EXPECT_FALSE(data.shouldShowPhonePicker()) << c.what;
        int completions = 0;
        data.callListingWithPhoneSelectionIfNeeded(nullptr, listing, [&completions] { ++completions; });
        EXPECT_TRUE(presenter->presented.empty()) << c.what;
        EXPECT_EQ(opener->opened, c.opened) << c.what;
        EXPECT_EQ(completions, c.opened.empty() ? 0 : 1) << c.what;
        ASSERT_EQ(events->events().size(), before + (c.tracked ? 1 : 0)) << c.what;
        if (c.tracked) {
            EXPECT_TRUE(sentAs(events->events().back(), *c.tracked)) << c.what;
        }
    }
}

TEST_F(DetailPageContactDataTest, TwoDifferentNumbersAskThroughTheSheetAndTheChosenOneIsDialled) {
    DetailPageContactData data("044 111 11 11", "044 222 22 22", opener);
    ASSERT_TRUE(data.shouldShowPhonePicker());
    EXPECT_FALSE(DetailPageContactData("044 111 11 11", "044 111 11 11", opener).shouldShowPhonePicker())
        << "the same text twice needs no choice";

    data.callListingWithPhoneSelectionIfNeeded(nullptr, listing, nullptr);
    EXPECT_TRUE(opener->opened.empty()) << "without a delegate nothing is shown, nothing dialled";

    auto presenter = std::make_shared<SheetRecorder>();
    data.delegate = presenter;
    int completions = 0;
    data.callListingWithPhoneSelectionIfNeeded(nullptr, listing, [&completions] { ++completions; });
    ASSERT_EQ(presenter->presented.size(), 1u);
    auto sheet = std::dynamic_pointer_cast<uikit::UIAlertController>(presenter->presented.front());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), uikit::UIAlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->title(), std::optional<std::string>("Call"));
    EXPECT_EQ(sheetActionTitles(*sheet),
              (std::vector<std::string>{"Contact: 044 111 11 11", "Viewing: 044 222 22 22", "Cancel"}));
    EXPECT_EQ(sheet->actions().back()->style(), uikit::UIAlertActionStyle::cancel);
    EXPECT_TRUE(events->events().empty()) << "nothing is tracked before a number is chosen";
    EXPECT_EQ(completions, 0);

    // The sheet's actions keep the numbers they were built with.
    data.viewingContactPersonPhoneNumber = "000";
    sheet->actions()[1]->handler()(*sheet->actions()[1]);
    EXPECT_EQ(opener->opened, std::vector<std::string>{"tel://0442222222"});
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(events->events().size(), 1u);
    EXPECT_TRUE(
        sentAs(events->events().front(), quelmoapp::QMAnalytics::DetailPage::viewingPhoneNumberCalled(*listing, true)));
}

TEST(DetailPageShareLink, TheQueryGivesWayToTheCampaignItemsInTheApplicationLanguage) {
    auto objectURL = foundation::URL::create("https://www.quelmo.test/web/de/rent/3000000001?in-app-qm=1&sort=price");
    ASSERT_TRUE(objectURL);
    auto link = quelmoapp::detailPageShareURL(*objectURL, "de");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->absoluteString(),
              "https://www.quelmo.test/web/de/rent/3000000001"
              "?utm_source=qel&utm_medium=ios-sh&utm_campaign=l-de!s-qel!m1-ios!m2-sh!md-ow");
}

// A page over the local listing service, pushed on a navigation stack.
class DetailPageActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        velmar = quelmoapptest::useRecordingVelmarSDK();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        ASSERT_TRUE(phone.start());
        root = std::make_shared<uikit::UIViewController>();
        navigation = uikit::UINavigationController::create(root);
        phone.window()->setRootViewController(navigation);
        ASSERT_TRUE(phone.settle());
        AnalyticsEvent::setSink(events);
        // The installation's favourites tooltip and phone nudge were shown: no modal screen gets in the way.
        UserAccountStore store;
        store.setWasFavouritesTooltipPresented(true);
        store.setWasFavouritesPhoneNudgeShown(true);
        changes = std::make_shared<std::vector<WatchlistEntryChangedItems>>();
        observation = foundation::NotificationCenter::defaultCenter()->addObserver(
            std::string(quelmoapp::QMANotificationWatchlistEntryChanged), nullptr, nullptr,
            [changes = changes](const foundation::Notification& notification) {
                if (const auto* items = notification.userInfoValue<WatchlistEntryChangedItems>("items"))
                    changes->push_back(*items);
            });
    }
    void TearDown() override {
        EXPECT_TRUE(phone.settle());
        observation.reset();
        AnalyticsEvent::setSink(nullptr);
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    std::shared_ptr<QMDEItem> stored(const std::string& id) {
        auto listing = quelmoapptest::newStoredListing(id);
        quelmodal::saveContext(listing->managedObjectContext());
        return listing;
    }
    // The page for `id`, pushed and loaded; `prepare` runs before its view loads.
    std::shared_ptr<DetailPageViewController> openPage(
        const std::string& id, const std::function<void(DetailPageViewController&)>& prepare = nullptr) {
        auto page = std::make_shared<DetailPageViewController>(id);
        page->setCallHandler(opener);
        if (prepare) prepare(*page);
        navigation->pushViewController(page, false);
        EXPECT_TRUE(phone.settle());
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] {
            auto spinner = page->spinner.lock();
            return spinner && !spinner->isAnimating() && page->listing();
        }));
        EXPECT_TRUE(phone.settle());
        return page;
    }
    std::vector<std::string> velmarPayloads() const {
        std::vector<std::string> payloads;
        // The page view's media-group event goes out too; the actions send plain events.
        for (const auto& event : velmar->events)
            if (event.topic == "event")
                for (const auto& entry : event.payload) payloads.push_back(entry.key + "=" + entry.value.stringOr(""));
        return payloads;
    }
    std::shared_ptr<uikit::UIViewController> shown() const {
        uikit::UIViewControllerPtr top = navigation;
        while (top->presentedViewController()) top = top->presentedViewController();
        return top == navigation ? nullptr : top;
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<uikit::UIViewController> root;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<RecordingAnalyticsSink> events = std::make_shared<RecordingAnalyticsSink>();
    std::shared_ptr<quelmoapptest::RecordingVelmarSDK> velmar;
    std::shared_ptr<DialRecorder> opener = std::make_shared<DialRecorder>();
    std::shared_ptr<std::vector<WatchlistEntryChangedItems>> changes;
    std::shared_ptr<foundation::NotificationObserverToken> observation;
};

TEST_F(DetailPageActionsTest, TheHeartFavouritesWithOneNotificationAndRemovesWithAnother) {
    auto page = openPage("3000000001");
    auto heart = page->favBarButton();
    ASSERT_TRUE(page->listing()->objectURL());
    EXPECT_EQ(page->navigationItem()->rightBarButtonItems(),
              (std::vector<std::shared_ptr<uikit::UIBarButtonItem>>{heart, page->shareBarButton()}));
    EXPECT_EQ(heart->image(), quelmoapp::icons::heartImage());

    ASSERT_TRUE(uikit::UIScreenDriver(phone.window()).tapLabel("Add to watchlist"));
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(page->listing()->isFavourited());
    EXPECT_EQ(heart->image(), quelmoapp::icons::heartFillImage());
    ASSERT_EQ(changes->size(), 1u) << "one notification";
    EXPECT_EQ(changes->back(), (WatchlistEntryChangedItems{{{"advID", "3000000001"}, {"status", "1"}}}));
    EXPECT_EQ(velmarPayloads(), std::vector<std::string>{"addToWatchlist=addObjectFromResultList"});
    EXPECT_EQ(UserAccountStore().favouritedItemsCount(), 1);
    EXPECT_TRUE(UserAccountStore().hasEverFavourited());
    ASSERT_FALSE(events->events().empty());
    EXPECT_TRUE(
        sentAs(events->events().back(), quelmoapp::QMAnalytics::DetailPage::listingFavourited(*page->listing())));

    // The filled heart removes.
    heart->performAction();
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(page->listing()->isFavourited());
    EXPECT_EQ(heart->image(), quelmoapp::icons::heartImage());
    ASSERT_EQ(changes->size(), 2u);
    EXPECT_EQ(changes->back(), (WatchlistEntryChangedItems{{{"advID", "3000000001"}, {"status", "0"}}}));
    EXPECT_TRUE(
        sentAs(events->events().back(), quelmoapp::QMAnalytics::DetailPage::listingUnfavourited(*page->listing())));
    EXPECT_EQ(velmarPayloads().size(), 1u) << "removing sends no media-group event";
}

TEST_F(DetailPageActionsTest, AWatchlistChangeUpdatesOnlyThePageOfItsListing) {
    auto page = openPage("3000000001");
    auto heart = page->favBarButton();
    // Another screen favourited the stored listing.
    page->listing()->setIsFavourited(true);
    const auto center = foundation::NotificationCenter::defaultCenter();
    center->post(std::string(quelmoapp::QMANotificationWatchlistEntryChanged), nullptr,
                 foundation::NotificationUserInfo{
                     {"items", WatchlistEntryChangedItems{{{"advID", "3000000011"}, {"status", "1"}}}}});
    center->post(std::string(quelmoapp::QMANotificationWatchlistEntryChanged), nullptr,
                 foundation::NotificationUserInfo{{"items", std::string("not a list")}});
    center->post(std::string(quelmoapp::QMANotificationWatchlistEntryChanged));
    EXPECT_EQ(heart->image(), quelmoapp::icons::heartImage()) << "other listings and unreadable posts change nothing";
    center->post(std::string(quelmoapp::QMANotificationWatchlistEntryChanged), nullptr,
                 foundation::NotificationUserInfo{
                     {"items", WatchlistEntryChangedItems{{{"advID", "3000000011"}, {"status", "1"}},
                                                          {{"advID", "3000000001"}, {"status", "1"}}}}});
    EXPECT_EQ(heart->image(), quelmoapp::icons::heartFillImage());
}

TEST_F(DetailPageActionsTest, TheShareSheetTracksOnlyWhenTheUserCompletesAnActivity) {
    auto page = openPage("3000000001");
    const auto expectedLink = quelmoapp::detailPageShareURL(*page->listing()->objectURL(), "en");
    ASSERT_TRUE(expectedLink);
    for (const bool complete : {false, true}) {
        page->shareBarButton()->performAction();
        ASSERT_TRUE(phone.settle());
        auto sheet = std::dynamic_pointer_cast<uikit::UIActivityViewController>(shown());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->activityItems(),
                  std::vector<foundation::Value>{foundation::Value(expectedLink->absoluteString())});
        const auto before = events->events().size();
        if (complete) {
            ASSERT_FALSE(sheet->availableActivities().empty());
            ASSERT_TRUE(sheet->chooseActivity(sheet->availableActivities().front().activityType));
        } else {
            sheet->cancel();
        }
        ASSERT_TRUE(phone.settle());
        EXPECT_FALSE(shown());
        if (!complete) {
            EXPECT_TRUE(velmarPayloads().empty());
            EXPECT_EQ(events->events().size(), before) << "a cancelled sheet sends nothing";
            continue;
        }
        EXPECT_EQ(velmarPayloads(), std::vector<std::string>{"action=ObjectDetailSharing"});
        ASSERT_EQ(events->events().size(), before + 1);
        EXPECT_TRUE(sentAs(events->events().back(), quelmoapp::QMAnalytics::DetailPage::tapOnShare(*page->listing())));
    }
}

TEST_F(DetailPageActionsTest, TheSwapFlagPutsTheEmailButtonFirstAndAnOfflineListingGreysBoth) {
    struct Case {
        const char* what;
        bool swap, offline;
    };
    const Case cases[] = {{"the nib's order", false, false}, {"swapped", true, false}, {"offline", false, true}};
    const char* ids[] = {"3000000001", "3000000011", "3000000021"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto listing = stored(ids[i]);
        if (c.offline) listing->setRemovedAt(foundation::Date());
        auto page = std::make_shared<DetailPageViewController>(listing);
        page->setRemoteConfigProvider(std::make_shared<SwapFlagStub>(c.swap));
        navigation->pushViewController(page, false);
        ASSERT_TRUE(phone.settle());
        auto bar = page->contactButtonsHolderStackView.lock();
        auto call = page->callButton.lock();
        auto email = page->emailButton.lock();
        ASSERT_TRUE(bar && call && email) << c.what;
        const std::vector<uikit::UIViewPtr> expected =
            c.swap ? std::vector<uikit::UIViewPtr>{email, call} : std::vector<uikit::UIViewPtr>{call, email};
        EXPECT_EQ(bar->arrangedSubviews(), expected) << c.what;
        for (const auto& button : {call, email}) {
            EXPECT_EQ(button->isEnabled(), !c.offline) << c.what;
            EXPECT_EQ(button->backgroundColor(),
                      c.offline ? quelmoapp::quelmoGrey40() : quelmoapp::quelmoMagenta50CTA())
                << c.what;
        }
        navigation->popViewController(false);
        ASSERT_TRUE(phone.settle());
    }
}

TEST_F(DetailPageActionsTest, ACallFromTheBarMarksTheListingCalledAndFavouritedAndReloads) {
    auto page = openPage("3000000011");
    ASSERT_TRUE(page->contactData());
    ASSERT_TRUE(page->contactData()->shouldShowPhonePicker());
    auto bar = page->contactButtonsHolderStackView.lock();
    ASSERT_TRUE(bar && !bar->isHidden());
    ASSERT_FALSE(page->callButton.lock()->isHidden());
    ASSERT_TRUE(uikit::UIScreenDriver(phone.window()).tapLabel("Call"));
    ASSERT_TRUE(phone.settle());
    auto sheet = std::dynamic_pointer_cast<uikit::UIAlertController>(shown());
    ASSERT_TRUE(sheet);
    const auto contact = *page->contactData()->contactPersonPhoneNumber;
    ASSERT_EQ(sheetActionTitles(*sheet).front(), "Contact: " + contact);
    const auto before = events->events().size();
    sheet->tapAction(sheet->actions().front());
    ASSERT_TRUE(phone.settle());

    auto digits = contact;
    std::erase(digits, ' ');
    EXPECT_EQ(opener->opened, std::vector<std::string>{"tel://" + digits});
    EXPECT_EQ(page->listing()->contactedType(), quelmodal::ListingContactedType::call);
    EXPECT_TRUE(page->listing()->isFavourited());
    EXPECT_EQ(page->favBarButton()->image(), quelmoapp::icons::heartFillImage());
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ(velmarPayloads(), std::vector<std::string>{"addToWatchlist=addObjectFromResultList"});
    // Only the call is tracked: favouriting after a call sends no favourite event.
    ASSERT_EQ(events->events().size(), before + 1);
    EXPECT_TRUE(
        sentAs(events->events().back(), quelmoapp::QMAnalytics::DetailPage::phoneNumberCalled(*page->listing(), true)));
    bool calledLine = false;
    for (const auto& element : uikit::UIScreenDriver(phone.window()).snapshot())
        calledLine = calledLine || element.label.value_or("").rfind("Called", 0) == 0;
    EXPECT_TRUE(calledLine) << "the reloaded table shows the call";
}

TEST_F(DetailPageActionsTest, ACallFromTheAdvertiserSectionIsTrackedAsNoCallToActionAfterTheDial) {
    auto page = openPage("3000000011");
    ASSERT_TRUE(page->contactData());
    const auto viewing = *page->contactData()->viewingContactPersonPhoneNumber;
    auto digits = viewing;
    std::erase(digits, ' ');
    const auto before = events->events().size();
    page->advertiserCell(*std::make_shared<SilentSectionCell>(), DetailPageAdvertiserPhoneType::viewing);
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(opener->opened, std::vector<std::string>{"tel://" + digits});
    EXPECT_EQ(page->listing()->contactedType(), quelmodal::ListingContactedType::call);
    ASSERT_EQ(events->events().size(), before + 1);
    EXPECT_TRUE(sentAs(events->events().back(),
                       quelmoapp::QMAnalytics::DetailPage::viewingPhoneNumberCalled(*page->listing(), false)));
}

TEST_F(DetailPageActionsTest, TheEmailButtonOpensTheContactScreenForThePagesListing) {
    auto page = openPage("3000000001");
    ASSERT_TRUE(uikit::UIScreenDriver(phone.window()).tapLabel("Message"));
    ASSERT_TRUE(phone.settle());
    auto contact = std::dynamic_pointer_cast<uikit::UINavigationController>(shown());
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->modalPresentationStyle(), uikit::UIModalPresentationStyle::fullScreen);
    auto screen = std::dynamic_pointer_cast<QMAContactFormContainerViewController>(contact->viewControllers().front());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->advIDs(), std::vector<std::string>{"3000000001"});
    ASSERT_FALSE(events->events().empty());
    EXPECT_TRUE(sentAs(events->events().back(), quelmoapp::QMAnalytics::DetailPage::tapOnMessage(*page->listing())));
    screen->cancelButtonPressed();
}

TEST_F(DetailPageActionsTest, AListingWithoutNumbersHidesTheCallButtonAndKeepsTheEmailButton) {
    auto listing = stored("3000000001");
    listing->setRemovedAt(foundation::Date());
    // Offline: the advertiser section is left out, so no number is known.
    ASSERT_TRUE(service->setFault({.route = "listings/listings", .status = 404}));
    auto page = std::make_shared<DetailPageViewController>(listing);
    navigation->pushViewController(page, false);
    ASSERT_TRUE(phone.settle());
    ASSERT_TRUE(page->contactData());
    EXPECT_FALSE(page->contactData()->canBeCalled());
    EXPECT_TRUE(page->callButton.lock()->isHidden());
    EXPECT_FALSE(page->emailButton.lock()->isHidden());
    EXPECT_FALSE(page->contactButtonsHolderStackView.lock()->isHidden());
    page->didTapCallButton(page->callButton.lock());
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_FALSE(shown());
}

}  // namespace
