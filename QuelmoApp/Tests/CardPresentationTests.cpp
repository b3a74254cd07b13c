#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "Platform/UIKit/UIVisualEffectView.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMADetailPresentationController.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMAPresentationManager.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMATransitionDismissAnimator.hpp"
#include "QuelmoApp/Classes/Presentation/Transition/QMATransitionPresentationAnimator.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMADetailPresentationController;
using quelmoapp::QMAPresentationManager;
using uikit::CGRect;
using uikit::UIModalPresentationStyle;
using uikit::UIUserInterfaceIdiom;

class CardPresentation : public ::testing::Test {
protected:
    void SetUp() override { quelmo::test::useManualClock(); }

    /// A key window of `size` with the given status bar and bottom inset, showing a plain root page.
    void showRoot(uikit::CGSize size, uikit::CGFloat statusBar, uikit::CGFloat bottomInset,
                  UIUserInterfaceIdiom idiom) {
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(idiom);
        window = uikit::UIWindow::create(CGRect{0, 0, size.width, size.height});
        window->setSafeAreaInsets(uikit::UIEdgeInsets{statusBar, 0, bottomInset, 0});
        window->makeKeyAndVisible();
        root = std::make_shared<uikit::UIViewController>();
        window->setRootViewController(root);
        ASSERT_TRUE(uikit::settle());
    }

    /// Presents a card page through the manager, as the navigation manager does.
    std::shared_ptr<uikit::UIViewController> presentCard() {
        auto card = std::make_shared<uikit::UIViewController>();
        card->setModalPresentationStyle(UIModalPresentationStyle::custom);
        card->setTransitioningDelegate(manager);
        root->present(card, true);
        return card;
    }

    std::shared_ptr<QMADetailPresentationController> cardController(const uikit::UIViewControllerPtr& card) {
        return std::dynamic_pointer_cast<QMADetailPresentationController>(card->presentationController());
    }

    std::shared_ptr<QMAPresentationManager> manager = std::make_shared<QMAPresentationManager>();
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root;
};

struct CardGeometryCase {
    std::string name;
    UIUserInterfaceIdiom idiom;
    uikit::CGSize container;
    uikit::CGFloat statusBar;
    uikit::CGFloat bottomInset;
    CGRect frame;
};

TEST_F(CardPresentation, TheCardKeepsItsMarginsByDeviceAndOrientation) {
    const std::vector<CardGeometryCase> cases = {
        {"phone", UIUserInterfaceIdiom::phone, {390, 844}, 47, 34, {7.5, 62, 375, 733}},
        {"tablet landscape", UIUserInterfaceIdiom::pad, {1366, 1024}, 24, 20, {250, 64, 866, 900}},
        {"tablet portrait", UIUserInterfaceIdiom::pad, {1024, 1366}, 24, 20, {100, 64, 824, 1242}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showRoot(c.container, c.statusBar, c.bottomInset, c.idiom);
        auto card = presentCard();
        ASSERT_TRUE(uikit::settle());
        auto controller = cardController(card);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->frameOfPresentedViewInContainerView(), c.frame);
        EXPECT_EQ(card->view()->frame(), c.frame);
        EXPECT_EQ(controller->sizeForChildContentContainer(*card, c.container), c.frame.size);
        card->dismiss(false);
        ASSERT_TRUE(uikit::settle());
        window->setWindowHidden(true);
    }
}

TEST_F(CardPresentation, TheCardGrowsWithShadowOverADarkBlurThatFadesInBehindIt) {
    showRoot({390, 844}, 47, 34, UIUserInterfaceIdiom::phone);
    auto card = presentCard();
    auto controller = cardController(card);
    ASSERT_NE(controller, nullptr);
    auto container = controller->containerView();
    ASSERT_NE(container, nullptr);
    auto dimming = controller->dimmingView();
    ASSERT_FALSE(container->subviews().empty());
    EXPECT_EQ(container->subviews().front(), dimming) << "the backdrop lies behind everything in the container";
    EXPECT_EQ(dimming->frame(), container->bounds());
    ASSERT_EQ(dimming->subviews().size(), 1u);
    auto blur = std::dynamic_pointer_cast<uikit::UIVisualEffectView>(dimming->subviews().front());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->effect(), uikit::UIBlurEffect::effectWithStyle(uikit::UIBlurEffectStyle::dark));
    EXPECT_EQ(blur->frame(), dimming->bounds());

    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(dimming->alpha(), 1);
    EXPECT_EQ(card->view()->transform(), uikit::CGAffineTransform::identity());
    EXPECT_EQ(card->view()->layer()->cornerRadius(), 4);
    EXPECT_FLOAT_EQ(card->view()->layer()->shadowOpacity(), 0.3f);
    EXPECT_EQ(card->view()->layer()->shadowOffset(), (uikit::CGSize{0, 2}));
    EXPECT_TRUE(card->view()->clipsToBounds());
    EXPECT_EQ(card->view()->superview(), container);
}

TEST_F(CardPresentation, ATapOnTheBackdropDismissesTheCardAndItFadesOut) {
    showRoot({390, 844}, 47, 34, UIUserInterfaceIdiom::phone);
    auto card = presentCard();
    ASSERT_TRUE(uikit::settle());
    auto dimming = cardController(card)->dimmingView();
    uikit::UIEventDriver(window).tapAtPoint({195, 20});  // above the card, on the backdrop
    EXPECT_EQ(card->view()->alpha(), 0) << "the fade's model value is final at once";
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(dimming->superview(), nullptr);
}

TEST_F(CardPresentation, EachPresentationGetsItsOwnControllerAndAnimators) {
    showRoot({390, 844}, 47, 34, UIUserInterfaceIdiom::phone);
    auto card = std::make_shared<uikit::UIViewController>();
    auto first = manager->presentationControllerForPresented(card, root, nullptr);
    auto second = manager->presentationControllerForPresented(card, root, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(std::dynamic_pointer_cast<QMADetailPresentationController>(first), nullptr);
    auto grow = manager->animationControllerForPresented(card, root, nullptr);
    EXPECT_NE(grow, manager->animationControllerForPresented(card, root, nullptr));
    EXPECT_EQ(grow->transitionDuration(nullptr), 0.3);
    EXPECT_NE(std::dynamic_pointer_cast<quelmoapp::QMATransitionPresentationAnimator>(grow), nullptr);
    auto fade = manager->animationControllerForDismissed(card);
    EXPECT_EQ(fade->transitionDuration(nullptr), 0.5);
    EXPECT_NE(std::dynamic_pointer_cast<quelmoapp::QMATransitionDismissAnimator>(fade), nullptr);
}

TEST_F(CardPresentation, ACancelledDismissalCompletesAsNotDone) {
    showRoot({390, 844}, 47, 34, UIUserInterfaceIdiom::phone);
    auto card = std::make_shared<uikit::UIViewController>();
    auto container = uikit::UIView::create(window->bounds());
    std::vector<bool> completions;
    auto context = std::make_shared<uikit::UIViewControllerContextTransitioning>(
        container, uikit::UIViewControllerContextTransitioning::Participant{card, card->view()},
        uikit::UIViewControllerContextTransitioning::Participant{root, nullptr}, true, UIModalPresentationStyle::custom,
        [&completions](bool done) { completions.push_back(done); });
    context->setInteractive(true);
    context->cancelInteractiveTransition();
    quelmoapp::QMATransitionDismissAnimator().animateTransition(*context);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(CardPresentation, WithoutAContainerTheCardFrameIsEmpty) {
    showRoot({390, 844}, 47, 34, UIUserInterfaceIdiom::phone);
    auto card = std::make_shared<uikit::UIViewController>();
    auto controller = QMADetailPresentationController::create(card, root);
    EXPECT_EQ(controller->frameOfPresentedViewInContainerView(), CGRect{});
    controller->presentationTransitionWillBegin();
    EXPECT_EQ(controller->dimmingView()->superview(), nullptr);
}

}  // namespace
