// The standard alerts on the top-most controller, the one-at-a-time rule of
// the guarded ones, unwinding to the root screens, and the loading overlay.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"

using namespace qmuiviewcontrollers;

namespace {

class StandardAlerts : public screentest::ScreenTest {
protected:
    std::shared_ptr<uikit::UIAlertController> presentedAlert() const {
        return std::dynamic_pointer_cast<uikit::UIAlertController>(QMUIAlerts::retrieveTopViewController());
    }
    void tapOK() {
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->tapActionWithTitle("button.ok"));
        ASSERT_TRUE(uikit::settle());
    }
};

TEST_F(StandardAlerts, EachAlertShowsItsTitleAndMessageWithOneOKButton) {
    struct Case {
        std::function<void()> show;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {QMUIAlerts::showUntrustedCertificateAlert, "alertUntrustedCertificateTitle",
         "alertUntrustedCertificateMessage"},
        {QMUIAlerts::showNoNetworkAlert, "alertNoNetworkTitle", "alertNoNetworkMessage"},
        {QMUIAlerts::showDataReceptionFailedAlert, "alertDataReceptionFailedTitle", "alertDataReceptionFailedMessage"},
        {QMUIAlerts::showGeneralErrorAlert, "alertGeneralErrorTitle", "alertGeneralErrorMessage"},
        {QMUIAlerts::showAccessForbiddenAlert, "alertAccessForbiddenTitle", "alertAccessForbiddenMessage"},
        {QMUIAlerts::showUnknownUserAlert, "alertUnknownUserTitle", "alertUnknownUserMessage"},
        {QMUIAlerts::showDetailpageNotInDBAlert, "alertDetailpageNotInDBErrorTitle",
         "alertDetailpageNotInDBErrorMessage"},
        {QMUIAlerts::showDeepLinkNoProcessibilityAlert, "alertDeepLinkNoProcessibilityAlertTitle",
         "alertDeepLinkNoProcessibilityAlertMessage"},
        {QMUIAlerts::showInvalidUrlAlert, "alertInvalidUrlTitle", "alertInvalidUrlMessage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.show();
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->presentingViewController(), root);
        EXPECT_EQ(alert->preferredStyle(), uikit::UIAlertControllerStyle::alert);
        // Without a translation the key itself shows.
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->actions().size(), 1U);
        EXPECT_EQ(alert->actions()[0]->style(), uikit::UIAlertActionStyle::defaultStyle);
        ASSERT_TRUE(uikit::settle());
        tapOK();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(StandardAlerts, GuardedAlertsShowOneAtATimeAndNothingIsPresentedOverAnAlert) {
    QMUIAlerts::showNoNetworkAlert();
    auto first = presentedAlert();
    ASSERT_TRUE(first);
    ASSERT_TRUE(uikit::settle());
    QMUIAlerts::showNoNetworkAlert();
    QMUIAlerts::showGeneralErrorAlert();
    EXPECT_EQ(presentedAlert(), first);

    // An unguarded alert finds an alert on top and is not presented; the first one stays.
    EXPECT_EQ(QMUIAlerts::topViewController(), nullptr);
    EXPECT_EQ(QMUIAlerts::topViewControllerLoggedTo("alerts"), nullptr);
    QMUIAlerts::showAccessForbiddenAlert();
    EXPECT_EQ(presentedAlert(), first);
    EXPECT_EQ(first->presentedViewController(), nullptr);

    tapOK();
    EXPECT_EQ(QMUIAlerts::topViewController(), root);
    QMUIAlerts::showNoNetworkAlert();
    auto second = presentedAlert();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
}

TEST_F(StandardAlerts, UnwindingOrDismissingTheAlertLetsTheNextGuardedAlertShow) {
    QMUIAlerts::showGeneralErrorAlert();
    ASSERT_TRUE(presentedAlert());
    ASSERT_TRUE(uikit::settle());
    QMUIAlerts::unwindViewControllerHierarchy();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);

    QMUIAlerts::showDataReceptionFailedAlert();
    ASSERT_TRUE(presentedAlert());
    ASSERT_TRUE(uikit::settle());
    bool dismissed = false;
    EXPECT_TRUE(QMUIAlerts::dismissUIAlertControllerWithCompletionHandler([&] { dismissed = true; }));
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // Nothing on top to dismiss: no, and the completion does not run.
    bool ranWithoutAlert = false;
    EXPECT_FALSE(QMUIAlerts::dismissUIAlertControllerWithCompletionHandler([&] { ranWithoutAlert = true; }));
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(ranWithoutAlert);

    QMUIAlerts::showNoNetworkAlert();
    EXPECT_TRUE(presentedAlert());
}

TEST_F(StandardAlerts, AGuardedAlertWithoutPresenterDoesNotBlockTheNextOne) {
    window->setRootViewController(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(QMUIAlerts::retrieveTopViewController(), nullptr);
    QMUIAlerts::showNoNetworkAlert();

    window->setRootViewController(root);
    ASSERT_TRUE(uikit::settle());
    QMUIAlerts::showNoNetworkAlert();
    EXPECT_TRUE(presentedAlert());
}

TEST_F(StandardAlerts, UnwindingATabRootDismissesTheModalAndPopsEveryStack) {
    auto tabs = std::make_shared<uikit::UITabBarController>();
    std::vector<std::shared_ptr<uikit::UINavigationController>> stacks;
    std::vector<uikit::UIViewControllerPtr> roots;
    for (int i = 0; i < 2; ++i) {
        roots.push_back(std::make_shared<uikit::UIViewController>());
        stacks.push_back(uikit::UINavigationController::create(roots.back()));
    }
    tabs->setViewControllers({stacks[0], stacks[1]});
    window->setRootViewController(tabs);
    ASSERT_TRUE(uikit::settle());
    for (const auto& stack : stacks) {
        tabs->setSelectedViewController(stack);
        ASSERT_TRUE(uikit::settle());
        stack->pushViewController(std::make_shared<uikit::UIViewController>(), false);
        stack->pushViewController(std::make_shared<uikit::UIViewController>(), false);
        ASSERT_TRUE(uikit::settle());
        ASSERT_EQ(stack->viewControllers().size(), 3U);
    }
    auto modal = uikit::UINavigationController::create(std::make_shared<uikit::UIViewController>());
    modal->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    auto onModal = std::make_shared<uikit::UIViewController>();
    tabs->present(modal, false);
    ASSERT_TRUE(uikit::settle());
    modal->present(onModal, false);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(QMUIAlerts::retrieveTopViewController(), onModal);

    QMUIAlerts::unwindViewControllerHierarchy();
    for (const auto& stack : stacks) EXPECT_EQ(stack->viewControllers().size(), 1U);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(QMUIAlerts::retrieveTopViewController(), tabs);
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        ASSERT_EQ(stacks[i]->viewControllers().size(), 1U);
        EXPECT_EQ(stacks[i]->topViewController(), roots[i]);
    }
}

TEST_F(StandardAlerts, UnwindingANavigationRootPopsItToItsRoot) {
    auto first = std::make_shared<uikit::UIViewController>();
    auto stack = uikit::UINavigationController::create(first);
    window->setRootViewController(stack);
    ASSERT_TRUE(uikit::settle());
    stack->pushViewController(std::make_shared<uikit::UIViewController>(), false);
    ASSERT_TRUE(uikit::settle());
    QMUIAlerts::unwindViewControllerHierarchy();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(stack->topViewController(), first);
}

class ActivityOverlay : public screentest::ScreenTest {};

TEST_F(ActivityOverlay, ShowsItsTextOrTheLoadingTextOnARoundedPanel) {
    struct Case {
        std::optional<std::string> info;
        std::string shown;
    };
    const Case cases[] = {{std::nullopt, "overlay.activity.loading"},
                          {std::string(), "overlay.activity.loading"},
                          {std::string("contactform.sendingdata"), "contactform.sendingdata"},
                          {std::string(" Sending … "), " Sending … "}};
    for (const auto& c : cases) {
        auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(c.info);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);
        EXPECT_EQ(overlay->modalTransitionStyle(), uikit::UIModalTransitionStyle::crossDissolve);
        overlay->loadViewIfNeeded();
        ASSERT_TRUE(overlay->infoLabel);
        EXPECT_EQ(overlay->infoLabel->text(), c.shown);
        auto panel = overlay->backgroundView.lock();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->layer()->cornerRadius(), 10);
        EXPECT_TRUE(panel->layer()->masksToBounds());
        ASSERT_TRUE(overlay->activityIndicatorView);
        EXPECT_EQ(overlay->activityIndicatorView->color(), uikit::UIColor::whiteColor());
        EXPECT_TRUE(overlay->activityIndicatorView->isAccessibilityElement());
        EXPECT_EQ(overlay->view()->backgroundColor(), uikit::UIColor::clearColor());
    }
}

TEST_F(ActivityOverlay, StaysPortraitOnAPhoneAndFollowsEveryOrientationOnATablet) {
    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::nullopt);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->supportedInterfaceOrientations(), uikit::UIInterfaceOrientationMaskPortrait);
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    EXPECT_EQ(overlay->supportedInterfaceOrientations(), uikit::UIInterfaceOrientationMaskAll);
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
}

TEST_F(ActivityOverlay, ClosesATenthOfASecondAfterTheHideAndThenRunsTheCompletion) {
    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo("contactform.sendingdata");
    ASSERT_TRUE(overlay);
    root->present(overlay, true);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(root->presentedViewController(), overlay);

    bool closed = false;
    overlay->close([&] { closed = true; });
    clock->advance(0.099);
    EXPECT_FALSE(overlay->isBeingDismissed());
    EXPECT_EQ(root->presentedViewController(), overlay);
    clock->advance(0.001);
    EXPECT_TRUE(overlay->isBeingDismissed());
    EXPECT_FALSE(closed);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(closed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ActivityOverlay, AClosedOverlayThatIsGoneMeanwhileIsLeftAlone) {
    bool ran = false;
    {
        auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::nullopt);
        ASSERT_TRUE(overlay);
        overlay->close([&] { ran = true; });
    }
    clock->advance(0.2);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(ran);
}

TEST_F(ActivityOverlay, DismissViewControllerAsksThePresenter) {
    auto overlay = QMUIVCActivityOverlayViewController::createWithInfo(std::nullopt);
    ASSERT_TRUE(overlay);
    root->present(overlay, false);
    ASSERT_TRUE(uikit::settle());
    overlay->dismissViewController();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
