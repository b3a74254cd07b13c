#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ModalContainer/QMAModalContainerViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAModalContainerViewController;
using uikit::UINavigationController;
using uikit::UIViewController;

// A page type with a container title.
class TitledContainerPage : public UIViewController, public quelmoapp::QMAViewControlerInstantiable {
public:
    static uikit::UIViewControllerPtr instance() { return std::make_shared<TitledContainerPage>(); }
    static std::string barTitle() { return "Titled page"; }
    void prepareForUse(const quelmoapp::QMAViewControlerInstantiableParametersPtr&) override {}
};

// A second page type with another title, pushed inside the first.
class SecondTitledPage : public UIViewController, public quelmoapp::QMAViewControlerInstantiable {
public:
    static uikit::UIViewControllerPtr instance() { return std::make_shared<SecondTitledPage>(); }
    static std::string barTitle() { return "Second page"; }
    void prepareForUse(const quelmoapp::QMAViewControlerInstantiableParametersPtr&) override {}
};

class ModalContainer : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        (void)quelmoapp::viewControllerClass<TitledContainerPage>();
        (void)quelmoapp::viewControllerClass<SecondTitledPage>();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
    }

    /// Presents the storyboard's container in a bar-less navigation controller, then embeds the page
    /// once the presentation has finished, as the navigation manager does.
    void presentContainerWith(const uikit::UIViewControllerPtr& page) {
        container =
            std::dynamic_pointer_cast<QMAModalContainerViewController>(QMAModalContainerViewController::instance());
        ASSERT_TRUE(container);
        containerNavigation = UINavigationController::create(container);
        containerNavigation->setNavigationBarHidden(true);
        bool presented = false;
        root->present(containerNavigation, true, [&] { presented = true; });
        ASSERT_TRUE(uikit::settle());
        ASSERT_TRUE(presented);
        container->embedViewController(page);
        ASSERT_TRUE(uikit::settle());
    }

    bool backButtonShown() const { return !container->backButton.lock()->isHidden(); }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<QMAModalContainerViewController> container;
    std::shared_ptr<UINavigationController> containerNavigation;
};

TEST_F(ModalContainer, TheStoryboardGivesTheOutletsAndTheCloseButtonItsTintedImage) {
    presentContainerWith(std::make_shared<UIViewController>());
    auto close = container->closeButton.lock();
    ASSERT_TRUE(close);
    ASSERT_TRUE(container->backButton.lock());
    ASSERT_TRUE(container->titleLabel.lock());
    ASSERT_TRUE(container->containerView.lock());
    const auto image = uikit::UIImage::named("close_button");
    ASSERT_TRUE(image) << "the close button's asset is in the main bundle";
    EXPECT_EQ(close->imageForState(uikit::UIControlStateNormal), image);
    EXPECT_EQ(close->imageForState(uikit::UIControlStateSelected), image);
    EXPECT_EQ(close->tintColor(), quelmoapp::quelmoMagenta50CTA());
    EXPECT_FALSE(close->layer()->masksToBounds());
    EXPECT_FALSE(container->backButton.lock()->layer()->masksToBounds());
}

TEST_F(ModalContainer, TheTitleLivesOnTheLabelNotOnTheNavigationItem) {
    presentContainerWith(std::make_shared<UIViewController>());
    container->setTitle("Shown");
    EXPECT_EQ(container->titleLabel.lock()->text(), "Shown");
    EXPECT_EQ(container->title(), "Shown");
    EXPECT_NE(container->navigationItem()->title(), std::optional<std::string>("Shown"));
}

TEST_F(ModalContainer, APageFillsTheContainerWidthAndItsHeightLessTwelveAndFollowsSizeChanges) {
    auto page = std::make_shared<UIViewController>();
    presentContainerWith(page);
    auto content = container->containerView.lock();
    const auto size = content->bounds().size;
    ASSERT_GT(size.height, 100);
    EXPECT_EQ(page->view()->superview(), content);
    EXPECT_EQ(page->parent(), container);
    EXPECT_EQ(container->embeddedViewController(), page);
    EXPECT_EQ(page->view()->frame(), (uikit::CGRect{0, 0, size.width, size.height - 12}));

    content->setFrame({content->frame().origin.x, content->frame().origin.y, size.width + 40, size.height + 60});
    EXPECT_EQ(page->view()->frame(), (uikit::CGRect{0, 0, size.width + 40, size.height + 48}));
}

TEST_F(ModalContainer, ANavigationPageWithOnlyItsRootHidesBackAndShowsTheRootsBarTitle) {
    auto navigation = UINavigationController::create(std::make_shared<TitledContainerPage>());
    presentContainerWith(navigation);
    EXPECT_EQ(navigation->delegate(), container);
    EXPECT_FALSE(backButtonShown());
    // The container appears again (a page it presented went away): the title follows the stack's top.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    ASSERT_TRUE(uikit::settle());
    navigation->popViewController(false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(container->title(), "Titled page");
    EXPECT_FALSE(backButtonShown());
}

TEST_F(ModalContainer, APushInsideShowsBackAndTappingItPopsAnimatedBackToTheRootsTitle) {
    auto navigation = UINavigationController::create(std::make_shared<TitledContainerPage>());
    presentContainerWith(navigation);
    navigation->pushViewController(std::make_shared<SecondTitledPage>(), true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(backButtonShown());
    EXPECT_EQ(container->title(), "Second page");
    EXPECT_EQ(container->currentNavigationController(), navigation);

    container->backButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_TRUE(navigation->isTransitioning()) << "the back button pops animated";
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(backButtonShown());
    EXPECT_EQ(container->title(), "Titled page");
    EXPECT_FALSE(container->currentNavigationController());

    container->backButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "nothing to go back to: the root stays";
}

TEST_F(ModalContainer, NavigationControllersAtAnyDepthReportToTheContainer) {
    auto outer = std::make_shared<UIViewController>();
    auto middle = std::make_shared<UIViewController>();
    auto inner = UINavigationController::create(std::make_shared<TitledContainerPage>());
    quelmoapp::embed(*outer, middle);
    quelmoapp::embed(*middle, inner);
    presentContainerWith(outer);
    EXPECT_EQ(inner->delegate(), container);

    inner->pushViewController(std::make_shared<SecondTitledPage>(), false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(backButtonShown());
    EXPECT_EQ(container->title(), "Second page");
    container->backButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(inner->viewControllers().size(), 1u);
    EXPECT_EQ(container->title(), "Titled page");
}

TEST_F(ModalContainer, APageOutsideTheProtocolShowsAnEmptyTitle) {
    auto navigation = UINavigationController::create(std::make_shared<TitledContainerPage>());
    presentContainerWith(navigation);
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(container->title().value_or(""), "");
}

TEST_F(ModalContainer, CloseDismissesTheContainerWithItsNavigationControllerAnimated) {
    std::weak_ptr<QMAModalContainerViewController> weakContainer;
    {
        presentContainerWith(std::make_shared<UIViewController>());
        weakContainer = container;
        container->closeButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
        EXPECT_TRUE(root->presentedViewController()) << "the dismissal animates";
        ASSERT_TRUE(uikit::settle());
        EXPECT_FALSE(root->presentedViewController());
        container.reset();
        containerNavigation.reset();
    }
    EXPECT_TRUE(weakContainer.expired()) << "nothing keeps the dismissed container";
}

TEST_F(ModalContainer, AppearingAgainOverAPushedPageKeepsBackShownAndItsTitle) {
    auto navigation = UINavigationController::create(std::make_shared<TitledContainerPage>());
    presentContainerWith(navigation);
    navigation->pushViewController(std::make_shared<SecondTitledPage>(), false);
    ASSERT_TRUE(uikit::settle());
    // Something presented over the container goes away: the container appears again.
    auto cover = std::make_shared<UIViewController>();
    cover->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    containerNavigation->present(cover, false);
    ASSERT_TRUE(uikit::settle());
    containerNavigation->dismiss(false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the refreshing push is popped again";
    EXPECT_TRUE(backButtonShown());
    EXPECT_EQ(container->title(), "Second page");
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

}  // namespace
