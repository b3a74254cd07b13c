#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgePresenter.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

using quelmoapp::UserAccountStore;
using quelmoapp::WatchlistNudgePresenter;
using quelmoapp::WatchlistNudgeViewController;

namespace {

/// A detail page inside a navigation controller inside the tab bar, as the application shows it;
/// each "launch" reads the nudge flags from the defaults file the previous launch wrote.
class WatchlistNudgeTest : public quelmo::test::PhoneScreenTest {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        page = std::make_shared<uikit::UIViewController>();
        navigation = uikit::UINavigationController::create(page);
        tabs = std::make_shared<uikit::UITabBarController>();
        tabs->setViewControllers({navigation});
        quelmo::test::PhoneScreen::Options options;
        options.root = tabs;
        startPhone(std::move(options));
        defaults = foundation::UserDefaults::create("nudges-launch-1");
        ASSERT_TRUE(defaults);
    }

    std::shared_ptr<WatchlistNudgePresenter> presenter() {
        return WatchlistNudgePresenter::create(UserAccountStore(defaults), center);
    }

    /// The next launch: a fresh suite read from a copy of the file this one wrote.
    void restart() {
        const auto name = "nudges-launch-" + std::to_string(++launch);
        defaults->synchronize();
        const auto file = std::filesystem::path(defaults->filePath()).parent_path() / (name + ".plist");
        std::filesystem::copy_file(defaults->filePath(), file, std::filesystem::copy_options::overwrite_existing);
        defaults = foundation::UserDefaults::create(name);
        ASSERT_TRUE(defaults);
        ASSERT_EQ(defaults->filePath(), file.string());
    }

    /// What the page shows modally: the tab bar controller presents on behalf of its pages.
    uikit::UIViewControllerPtr presented() const { return tabs->presentedViewController(); }
    std::shared_ptr<WatchlistNudgeViewController> shownNudge() const {
        return std::dynamic_pointer_cast<WatchlistNudgeViewController>(presented());
    }

    std::shared_ptr<uikit::UIViewController> page;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<uikit::UITabBarController> tabs;
    std::shared_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<foundation::NotificationCenter> center = foundation::NotificationCenter::create();
    int launch = 1;
};

TEST_F(WatchlistNudgeTest, TooltipFromTheSecondDetailPageOnceAcrossLaunches) {
    presenter()->presentNoFavouritesNudgeIfNeededOn(page, nullptr, nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(presented()) << "the first detail page shows no tooltip";
    restart();

    auto second = presenter();
    auto favourite = std::make_shared<uikit::UIBarButtonItem>();
    second->presentNoFavouritesNudgeIfNeededOn(page, nullptr, favourite);
    ASSERT_TRUE(uikit::settle());
    auto tip = presented();
    ASSERT_TRUE(tip) << "the second detail page shows the tooltip";
    EXPECT_EQ(tip, second->watchlistPopoverTipViewController());
    EXPECT_EQ(tip->modalPresentationStyle(), uikit::UIModalPresentationStyle::popover);
    EXPECT_EQ(tip->preferredContentSize(), (uikit::CGSize{page->view()->bounds().width(), 100}));
    auto popover = tip->popoverPresentationController();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->permittedArrowDirections(), uikit::UIPopoverArrowDirectionUp);
    EXPECT_EQ(popover->barButtonItem(), favourite);
    page->dismiss(false);
    ASSERT_TRUE(uikit::settle());
    restart();

    auto third = presenter();
    third->presentNoFavouritesNudgeIfNeededOn(page, nullptr, nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(presented()) << "the tooltip is shown once per installation";
    EXPECT_EQ(UserAccountStore(defaults).detailPageViewCount(), 3);
}

TEST_F(WatchlistNudgeTest, SomeoneWhoFavouritedNeverSeesTheTooltip) {
    presenter()->presentNoFavouritesNudgeIfNeededOn(page, nullptr, nullptr);
    presenter()->itemAddedToWatchlist();
    restart();
    presenter()->presentNoFavouritesNudgeIfNeededOn(page, page->view(), nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(presented());
    EXPECT_TRUE(UserAccountStore(defaults).hasEverFavourited());
    EXPECT_EQ(UserAccountStore(defaults).favouritedItemsCount(), 1);
}

TEST_F(WatchlistNudgeTest, FooterAnswersTrueOncePerInstallationForTwoToSixListings) {
    struct Step {
        const char* what;
        bool restartFirst;
        long count;
        bool answer;
        bool flag;
    };
    const Step steps[] = {
        {"one listing", false, 1, false, false},  {"seven listings", false, 7, false, false},
        {"three listings", false, 3, true, true}, {"seven listings with the same presenter", false, 7, true, true},
        {"an empty list", false, 0, false, true}, {"three listings after a restart", true, 3, false, true},
    };
    auto footer = presenter();
    for (const auto& step : steps) {
        if (step.restartFirst) {
            restart();
            footer = presenter();
        }
        EXPECT_EQ(footer->shouldShowWatchlistFooterViewNudge(step.count), step.answer) << step.what;
        EXPECT_EQ(UserAccountStore(defaults).wasFavouritesFooterViewNudgeWasShown(), step.flag) << step.what;
    }
}

TEST_F(WatchlistNudgeTest, MailNudgeDimsTheTabBarAndClosingClearsItInAThirdOfASecond) {
    auto mail = presenter();
    int closed = 0;
    mail->setCompletion([&] { ++closed; });
    ASSERT_TRUE(mail->shouldPresentMailNudge());
    mail->presentMailNudgeIfNeededOn(page);
    ASSERT_TRUE(uikit::settle());
    auto nudge = shownNudge();
    ASSERT_TRUE(nudge);
    EXPECT_EQ(nudge->nudgeType(), WatchlistNudgeViewController::NudgeType::mail);
    EXPECT_EQ(nudge->modalPresentationStyle(), uikit::UIModalPresentationStyle::custom);
    ASSERT_TRUE(nudge->titleLabel.lock());
    EXPECT_EQ(nudge->titleLabel.lock()->text(), "Your enquiry has been sent");
    auto dimming = mail->backgroundView();
    ASSERT_TRUE(dimming);
    EXPECT_EQ(dimming->superview(), tabs->view()) << "the tab bar's view is dimmed";
    EXPECT_DOUBLE_EQ(dimming->alpha(), 0.4);
    EXPECT_EQ(dimming->frame(), tabs->view()->bounds());
    // The card lies across the phone's width less 3 % on each side.
    const auto card = nudge->view()->frame();
    EXPECT_NEAR(card.minX(), 390 * 0.03, 0.01);
    EXPECT_NEAR(card.width(), 390 * 0.94, 0.01);
    const auto findings = phone.audit();
    EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);

    nudge->gotItButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(closed, 1);
    clock->advance(0.29);
    EXPECT_TRUE(dimming->superview()) << "the dimming fades over 0.3 s";
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(dimming->superview());
    EXPECT_FALSE(mail->backgroundView());
    EXPECT_FALSE(presented());
    EXPECT_EQ(closed, 1);
}

TEST_F(WatchlistNudgeTest, MailAndPhoneNudgesAreExclusiveAcrossLaunches) {
    for (const bool mailFirst : {true, false}) {
        SCOPED_TRACE(mailFirst ? "mail first" : "phone first");
        defaults = foundation::UserDefaults::create("nudges-" + std::string(mailFirst ? "mail" : "phone"));
        auto first = presenter();
        if (mailFirst) {
            first->presentMailNudgeIfNeededOn(page);
        } else {
            first->presentPhoneNudgeIfNeededOn(page);
        }
        ASSERT_TRUE(uikit::settle());
        ASSERT_TRUE(shownNudge());
        EXPECT_EQ(shownNudge()->nudgeType(), mailFirst ? WatchlistNudgeViewController::NudgeType::mail
                                                       : WatchlistNudgeViewController::NudgeType::phone);
        shownNudge()->gotItButtonTapped();
        ASSERT_TRUE(uikit::settle());
        restart();

        auto second = presenter();
        EXPECT_TRUE(second->wasAnyFavouritesNudgePresented());
        EXPECT_FALSE(second->shouldPresentMailNudge());
        EXPECT_FALSE(second->shouldPresentPhoneNudge());
        if (mailFirst) {
            second->presentPhoneNudgeIfNeededOn(page);
        } else {
            second->presentMailNudgeIfNeededOn(page);
        }
        ASSERT_TRUE(uikit::settle());
        EXPECT_FALSE(presented());
        EXPECT_FALSE(second->backgroundView());
    }
}

TEST_F(WatchlistNudgeTest, PhoneNudgeShowsAtOnceWithinTheHalfHourWindowAndStopsObserving) {
    auto phone = presenter();
    phone->presentPhoneNudgeIfNeededOn(page);
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(shownNudge());
    EXPECT_EQ(shownNudge()->nudgeType(), WatchlistNudgeViewController::NudgeType::phone);
    ASSERT_TRUE(shownNudge()->titleLabel.lock());
    EXPECT_EQ(shownNudge()->titleLabel.lock()->text(), "Did you reach the advertiser?");
    EXPECT_EQ(shownNudge()->firstDescriptionLabel.lock()->text(),
              "Listings you contact stay in your watchlist, marked as contacted.");
    ASSERT_TRUE(phone->phoneCallStartTime() && phone->maxPhoneCallEndTime());
    EXPECT_DOUBLE_EQ(phone->maxPhoneCallEndTime()->timeIntervalSince(*phone->phoneCallStartTime()), 1800);
    shownNudge()->gotItButtonTapped();
    ASSERT_TRUE(uikit::settle());

    // The observation ended with the first check: becoming active shows nothing more.
    center->post(std::string(uikit::UIApplicationDidBecomeActiveNotification));
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(presented());

    // The window closes half an hour after the call started.
    const double elapsed = foundation::Date::now().timeIntervalSince(*phone->phoneCallStartTime());
    clock->advance(1799 - elapsed);
    phone->applicationDidBecomeActive();
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(shownNudge()) << "one second before the half hour ends";
    shownNudge()->gotItButtonTapped();
    ASSERT_TRUE(uikit::settle());
    clock->advance(1);
    phone->applicationDidBecomeActive();
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(presented()) << "at the end of the half hour";
}

TEST_F(WatchlistNudgeTest, AScreenOutsideTabsAndNavigationIsNotDimmed) {
    auto bare = std::make_shared<uikit::UIViewController>();
    page->present(bare, false);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(presented(), bare);
    ASSERT_TRUE(uikit::settle());
    auto mail = presenter();
    mail->presentMailNudgeIfNeededOn(bare);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(std::dynamic_pointer_cast<WatchlistNudgeViewController>(bare->presentedViewController()));
    EXPECT_FALSE(mail->backgroundView());
}

}  // namespace
