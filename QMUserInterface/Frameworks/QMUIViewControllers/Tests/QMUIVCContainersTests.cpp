// The overlay transitions, the flap container with its ribbon, the portrait
// navigation controller and the deletions through a fetched-results controller.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/CoreData/NSManagedObjectModel.hpp"
#include "Platform/CoreData/NSPersistentStoreCoordinator.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/NSFetchedResultsController+QMUIVCDeletion.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/UIViewController+QMUIVCFlapViewControllerSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayAnimatedTransitioning.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayTransitionHelper.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"
#include "TestSupport/Log/CapturedLog.hpp"
#include "TestSupport/Wait.hpp"

using namespace qmuiviewcontrollers;
using uikit::CGRect;

namespace {

class OverlayTransitions : public screentest::ScreenTest {};

struct TransitionStage {
    uikit::UIViewPtr container = uikit::UIView::create({0, 0, 390, 844});
    uikit::UIViewControllerPtr source = std::make_shared<uikit::UIViewController>();
    uikit::UIViewControllerPtr destination = std::make_shared<uikit::UIViewController>();
    bool completed = false;
    std::shared_ptr<uikit::UIViewControllerContextTransitioning> context;

    TransitionStage() {
        source->view()->setFrame({0, 0, 390, 844});
        destination->view()->setFrame({5, 5, 100, 100});
        container->addSubview(source->view());
        context = std::make_shared<uikit::UIViewControllerContextTransitioning>(
            container, uikit::UIViewControllerContextTransitioning::Participant{source, source->view()},
            uikit::UIViewControllerContextTransitioning::Participant{destination, destination->view()}, true,
            uikit::UIModalPresentationStyle::custom, [this](bool didComplete) { completed = didComplete; });
    }
};

TEST_F(OverlayTransitions, FadeSlideAndPushByTypeAnyOtherTypeFades) {
    struct Case {
        std::int32_t type;
        uikit::CGPoint destinationStart;
        bool fades;
    };
    const Case cases[] = {
        {0, {0, 0}, true}, {7, {0, 0}, true}, {-1, {0, 0}, true}, {1, {0, 844}, false}, {2, {390, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TransitionStage stage;
        QMUIVCOverlayAnimatedTransitioning animator(c.type, 0.2);
        EXPECT_FALSE(animator.isPresenting());
        animator.setIsPresenting(true);
        EXPECT_EQ(animator.transitionDuration(stage.context.get()), 0.2);
        animator.animateTransition(*stage.context);
        const auto& moving = stage.destination->view();
        EXPECT_EQ(moving->superview(), stage.container);
        EXPECT_EQ(stage.container->subviews().back(), moving);
        // The model is at its end at once; the presentation starts where the kind starts.
        EXPECT_EQ(moving->frame(), (CGRect{0, 0, 390, 844}));
        EXPECT_EQ(moving->alpha(), 1);
        auto start = moving->layer()->presentation();
        EXPECT_EQ(start->frame().origin, c.destinationStart);
        EXPECT_EQ(start->opacity(), c.fades ? 0.0f : 1.0f);
        clock->advance(0.199);
        EXPECT_FALSE(stage.completed);
        ASSERT_TRUE(uikit::settle());
        EXPECT_TRUE(stage.completed);
    }
}

TEST_F(OverlayTransitions, DismissingMovesTheSourceOutOrFadesIt) {
    struct Case {
        std::int32_t type;
        CGRect sourceEnd;
        float sourceAlpha;
    };
    const Case cases[] = {{0, {0, 0, 390, 844}, 0}, {1, {0, 844, 390, 844}, 1}, {2, {390, 0, 390, 844}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TransitionStage stage;
        QMUIVCOverlayAnimatedTransitioning animator(c.type, 0.3);
        animator.animateTransition(*stage.context);
        EXPECT_EQ(stage.source->view()->frame(), c.sourceEnd);
        EXPECT_EQ(stage.source->view()->alpha(), c.sourceAlpha);
        EXPECT_EQ(stage.container->subviews().back(), stage.source->view());
        ASSERT_TRUE(uikit::settle());
        EXPECT_TRUE(stage.completed);
    }
}

TEST_F(OverlayTransitions, ThePushHelperBringsTheOverlayInFromTheRightAndTheFadeHelperFadesIt) {
    auto push = std::make_shared<QMUIVCOverlayPushTransitionHelper>();
    auto fade = std::make_shared<QMUIVCOverlayTransitionHelper>();
    for (const std::shared_ptr<uikit::UIViewControllerTransitioningDelegate>& helper :
         {std::static_pointer_cast<uikit::UIViewControllerTransitioningDelegate>(push),
          std::static_pointer_cast<uikit::UIViewControllerTransitioningDelegate>(fade)}) {
        const bool pushes = helper == push;
        auto animator = std::dynamic_pointer_cast<QMUIVCOverlayAnimatedTransitioning>(
            helper->animationControllerForPresented(nullptr, nullptr, nullptr));
        ASSERT_TRUE(animator);
        EXPECT_EQ(animator->animationType(), pushes ? 2 : 0);
        EXPECT_EQ(animator->transitionDuration(), 0.3);
        EXPECT_TRUE(animator->isPresenting());
        auto back = std::dynamic_pointer_cast<QMUIVCOverlayAnimatedTransitioning>(
            helper->animationControllerForDismissed(nullptr));
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->isPresenting());
        EXPECT_EQ(helper->presentationControllerForPresented(nullptr, nullptr, nullptr), nullptr);

        auto overlay = std::make_shared<uikit::UIViewController>();
        overlay->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
        overlay->setTransitioningDelegate(helper);
        bool presented = false;
        root->present(overlay, true, [&] { presented = true; });
        clock->advance(0.001);
        auto start = overlay->view()->layer()->presentation();
        EXPECT_NEAR(start->frame().origin.x, pushes ? 390 : 0, 2);
        EXPECT_NEAR(start->opacity(), pushes ? 1.0f : 0.0f, 0.01);
        clock->advance(0.298);
        EXPECT_FALSE(presented);
        ASSERT_TRUE(uikit::settle(0.001));
        EXPECT_TRUE(presented);

        bool dismissed = false;
        root->dismiss(true, [&] { dismissed = true; });
        clock->advance(0.15);
        auto middle = overlay->view()->layer()->presentation();
        if (pushes) {
            EXPECT_GT(middle->frame().origin.x, 0);
            EXPECT_LT(middle->frame().origin.x, 390);
        } else {
            EXPECT_GT(middle->opacity(), 0.0f);
            EXPECT_LT(middle->opacity(), 1.0f);
        }
        clock->advance(0.149);
        EXPECT_FALSE(dismissed);
        ASSERT_TRUE(uikit::settle());
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(OverlayTransitions, ThePortraitNavigationControllerAllowsPortraitOnly) {
    auto navigation = QMUIVCNonRotatingNavigationController::create(std::make_shared<uikit::UIViewController>());
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), uikit::UIInterfaceOrientationMaskPortrait);
    EXPECT_EQ(navigation->viewControllers().size(), 1U);
}

// The application's interface file of a flap container: the main area fills the screen, the
// flap container is 300 wide on the trailing edge with the ribbon on its leading edge, and
// both areas embed a controller.
constexpr const char* kFlapStoryboard = "QMUIVCFlapTestStoryboard";

class AreaScreen : public uikit::UIViewController {
public:
    explicit AreaScreen(uikit::UICoder& coder) : uikit::UIViewController(coder) {}
};

void registerFlapStoryboard() {
    static const bool registered = [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = "flap";
        definition.scenes["flap"] = uikit::UIStoryboardScene::of<QMUIVCFlapViewController>(
            [](QMUIVCFlapViewController& flap, uikit::UIStoryboardSceneBuilder& builder) {
                auto root = uikit::UIView::create({0, 0, 390, 844});
                auto main = uikit::UIView::create({0, 0, 390, 844});
                auto side = uikit::UIView::create({90, 0, 300, 844});
                auto ribbon = QMUIVCRibbonView::create({50, 0, 40, 844});
                root->addSubview(main);
                root->addSubview(side);
                root->addSubview(ribbon);
                flap.setView(root);
                qmuibase::QMUIUtilities::setFillContraintsForView(main);
                side->setTranslatesAutoresizingMaskIntoConstraints(false);
                uikit::NSLayoutConstraint::activateConstraints(
                    uikit::NSLayoutConstraint::constraintsWithVisualFormat("V:|[side]|", 0, {}, {{"side", side}}));
                uikit::NSLayoutConstraint::activateConstraints(
                    uikit::NSLayoutConstraint::constraintsWithVisualFormat("H:[side(300)]", 0, {}, {{"side", side}}));
                // superview.trailing = flap.trailing + constant: a negative constant moves the flap out.
                auto trailing = uikit::NSLayoutConstraint::constraintWithItem(root, uikit::NSLayoutAttribute::trailing,
                                                                              uikit::NSLayoutRelation::equal, side,
                                                                              uikit::NSLayoutAttribute::trailing, 1, 0);
                trailing->setActive(true);
                flap.mainContainerView = main;
                flap.flapContainerView = side;
                flap.ribbonView = ribbon;
                flap.flapContainerTrailingConstraint = trailing;
                builder.embed(main, "map");
                builder.embed(side, "list");
            });
        definition.scenes["map"] = uikit::UIStoryboardScene::of<AreaScreen>();
        definition.scenes["list"] = uikit::UIStoryboardScene::of<AreaScreen>();
        return uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(), kFlapStoryboard,
                                                       std::move(definition));
    }();
    EXPECT_TRUE(registered);
}

class FlapContainer : public screentest::ScreenTest {
protected:
    std::shared_ptr<QMUIVCFlapViewController> makeContainer() {
        registerFlapStoryboard();
        // Controllers hold their storyboard weakly here; the fixture keeps it for the view's load.
        storyboard = uikit::UIStoryboard::storyboardWithName(kFlapStoryboard, nullptr);
        return std::dynamic_pointer_cast<QMUIVCFlapViewController>(storyboard->instantiateInitialViewController());
    }
    void show(const std::shared_ptr<QMUIVCFlapViewController>& container) {
        window->setRootViewController(container);
        ASSERT_TRUE(uikit::settle());
        container->view()->layoutIfNeeded();
    }
    std::shared_ptr<uikit::UIStoryboard> storyboard;
};

TEST_F(FlapContainer, StartsWithTheStoryboardsAreasAndTheFlapShown) {
    auto container = makeContainer();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->mainAreaViewController(), nullptr);
    show(container);
    EXPECT_TRUE(container->flapVisible());
    ASSERT_EQ(container->children().size(), 2U);
    EXPECT_EQ(container->mainAreaViewController()->view()->superview(), container->mainContainerView.lock());
    EXPECT_EQ(container->flapAreaViewController()->view()->superview(), container->flapContainerView.lock());
    EXPECT_EQ(container->flapContainerView.lock()->frame(), (CGRect{90, 0, 300, 844}));
}

TEST_F(FlapContainer, AControllerConfiguredBeforeLoadingTakesItsAreaPinnedToItsContainer) {
    auto container = makeContainer();
    auto list = std::make_shared<uikit::UIViewController>();
    auto map = std::make_shared<uikit::UIViewController>();
    container->configureFlapAreaWithViewController(list);
    container->configureMainAreaWithViewController(map);
    EXPECT_EQ(container->configuredFlapAreaController(), list);
    EXPECT_TRUE(container->children().empty());
    show(container);

    EXPECT_EQ(container->configuredFlapAreaController(), nullptr);
    EXPECT_EQ(container->configuredMainAreaController(), nullptr);
    EXPECT_EQ(container->children(), (std::vector<uikit::UIViewControllerPtr>{map, list}));
    EXPECT_EQ(container->mainAreaViewController(), map);
    EXPECT_EQ(container->flapAreaViewController(), list);
    EXPECT_EQ(list->parent(), container);
    EXPECT_EQ(list->view()->superview(), container->flapContainerView.lock());
    EXPECT_EQ(list->view()->frame(), (CGRect{0, 0, 300, 844}));
    EXPECT_EQ(map->view()->frame(), (CGRect{0, 0, 390, 844}));
    EXPECT_EQ(qmuibase::QMUIUtilities::constraintsForView(list->view()).size(), 4U);
    EXPECT_TRUE(list->isAppeared());
}

TEST_F(FlapContainer, OnlyTheFlapConfiguredReplacesTheStoryboardsFlap) {
    auto container = makeContainer();
    auto list = std::make_shared<uikit::UIViewController>();
    container->configureFlapAreaWithViewController(list);
    show(container);
    ASSERT_EQ(container->children().size(), 2U);
    auto storyboardMap = container->mainAreaViewController();
    EXPECT_TRUE(std::dynamic_pointer_cast<AreaScreen>(storyboardMap));
    EXPECT_EQ(container->flapAreaViewController(), list);
    // The storyboard's flap controller left the container and its view the flap container.
    EXPECT_EQ(container->children(), (std::vector<uikit::UIViewControllerPtr>{storyboardMap, list}));
    EXPECT_EQ(container->flapContainerView.lock()->subviews(), (std::vector<uikit::UIViewPtr>{list->view()}));
}

// An interface file that lays out the two areas and embeds no controllers: both come from code.
class FlapWithoutEmbeddedAreas : public QMUIVCFlapViewController {
public:
    void loadView() override {
        auto root = uikit::UIView::create({0, 0, 390, 844});
        auto main = uikit::UIView::create({0, 0, 390, 844});
        auto side = uikit::UIView::create({90, 0, 300, 844});
        root->addSubview(main);
        root->addSubview(side);
        setView(root);
        mainContainerView = main;
        flapContainerView = side;
    }
};

TEST_F(FlapContainer, BothConfiguredControllersTakeTheirAreasWhenTheInterfaceFileEmbedsNone) {
    auto container = std::make_shared<FlapWithoutEmbeddedAreas>();
    auto map = std::make_shared<uikit::UIViewController>();
    auto list = std::make_shared<uikit::UIViewController>();
    container->configureMainAreaWithViewController(map);
    container->configureFlapAreaWithViewController(list);
    show(container);
    EXPECT_EQ(container->children(), (std::vector<uikit::UIViewControllerPtr>{map, list}));
    EXPECT_EQ(map->view()->superview(), container->mainContainerView.lock());
    EXPECT_EQ(list->view()->superview(), container->flapContainerView.lock());
    EXPECT_EQ(list->parent(), container);
}

TEST_F(FlapContainer, HidingAndShowingMovesTheTrailingConstraint) {
    auto container = makeContainer();
    show(container);
    auto trailing = container->flapContainerTrailingConstraint.lock();
    ASSERT_TRUE(trailing);

    container->showFlap(false, false);
    EXPECT_EQ(trailing->constant(), -300);
    EXPECT_FALSE(container->flapVisible());
    // Hiding an already hidden flap leaves it there.
    container->showFlap(false, false);
    EXPECT_EQ(trailing->constant(), -300);
    EXPECT_FALSE(container->flapVisible());

    // The ribbon's tap moves it back, animated: visible only once the spring has ended.
    container->ribbonTapAction(container->ribbonView.lock());
    EXPECT_EQ(trailing->constant(), 0);
    EXPECT_FALSE(container->flapVisible());
    clock->advance(0.49);
    EXPECT_FALSE(container->flapVisible());
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(container->flapVisible());
    EXPECT_EQ(container->flapContainerView.lock()->frame(), (CGRect{90, 0, 300, 844}));

    // A second tap during the move repeats the same move.
    container->ribbonTapAction(nullptr);
    container->ribbonTapAction(nullptr);
    EXPECT_EQ(trailing->constant(), -300);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(container->flapVisible());
    EXPECT_EQ(container->flapContainerView.lock()->frame(), (CGRect{390, 0, 300, 844}));
}

TEST_F(FlapContainer, WithoutATrailingConstraintOnlyTheVisibilityChanges) {
    auto container = std::make_shared<QMUIVCFlapViewController>();
    container->loadViewIfNeeded();
    EXPECT_TRUE(container->flapVisible());
    container->showFlap(false, true);
    EXPECT_FALSE(container->flapVisible());
    EXPECT_EQ(container->mainAreaViewController(), nullptr);
    EXPECT_EQ(container->flapAreaViewController(), nullptr);
    auto only = std::make_shared<uikit::UIViewController>();
    container->installViewController(only, container->view());
    EXPECT_EQ(container->mainAreaViewController(), only);
    EXPECT_EQ(container->flapAreaViewController(), nullptr);
    container->removeFromViewHierarchy(only);
    EXPECT_EQ(only->parent(), nullptr);
    EXPECT_EQ(only->view()->superview(), nullptr);
    // Out of every hierarchy already: nothing to do.
    container->removeFromViewHierarchy(only);
}

TEST_F(FlapContainer, ControllersFindTheNearestEnclosingContainer) {
    auto container = makeContainer();
    auto stack = uikit::UINavigationController::create(std::make_shared<uikit::UIViewController>());
    container->configureFlapAreaWithViewController(stack);
    show(container);
    EXPECT_EQ(flapViewController(*stack->topViewController()), container);
    EXPECT_EQ(flapViewController(*stack), container);
    EXPECT_EQ(flapViewController(*container), nullptr);

    auto outer = std::make_shared<QMUIVCFlapViewController>();
    outer->loadViewIfNeeded();
    window->setRootViewController(outer);
    ASSERT_TRUE(uikit::settle());
    outer->installViewController(container, outer->view());
    EXPECT_EQ(flapViewController(*container), outer);
    EXPECT_EQ(findAncestralFlapViewControllerFromChildController(*stack->topViewController()), container);
}

class RibbonDrawing : public screentest::ScreenTest {};

TEST_F(RibbonDrawing, ABandOnTheRightWithATabAndThreeGripLinesAtWidthForty) {
    auto ribbon = QMUIVCRibbonView::create({0, 0, 40, 400});
    EXPECT_FALSE(ribbon->isOpaque());
    EXPECT_EQ(ribbon->backgroundColor(), uikit::UIColor::clearColor());
    EXPECT_FLOAT_EQ(ribbon->layer()->shadowOpacity(), 0.25f);
    EXPECT_EQ(ribbon->layer()->shadowOffset(), (uikit::CGSize{-3, 1}));
    EXPECT_EQ(ribbon->layer()->shadowRadius(), 2);
    EXPECT_TRUE(ribbon->layer()->shouldRasterize());
    EXPECT_TRUE(ribbon->layer()->drawsAsynchronously());

    uikit::UIGraphicsImageRendererFormat format;
    // At two pixels a point, a one-point line on x covers exactly the columns 2x − 1 and 2x.
    format.scale = 2;
    auto image = uikit::UIGraphicsImageRenderer(ribbon->bounds().size, format)
                     .image([&](const uikit::UIGraphicsImageRendererContext&) { ribbon->draw(ribbon->bounds()); });
    ASSERT_TRUE(image);
    auto grey = [&](std::size_t x, std::size_t y) {
        auto pixel = image->pixel(x, y);
        return pixel[3] == 0 ? -1 : static_cast<int>(pixel[0]);
    };
    // The band: x 30 to 40 from top to bottom; left of it nothing above and below the tab.
    EXPECT_EQ(grey(2 * 35, 2 * 20), 220);
    EXPECT_EQ(grey(2 * 35, 2 * 380), 220);
    EXPECT_EQ(grey(2 * 20, 2 * 20), -1);
    EXPECT_EQ(grey(2 * 28, 2 * 380), -1);
    // The tab reaches the left edge between y 150 and 250; its edges slant at 45°.
    EXPECT_EQ(grey(2 * 3, 2 * 200), 220);
    EXPECT_EQ(grey(2 * 3, 2 * 140), -1);
    EXPECT_EQ(grey(2 * 25, 2 * 140), 220);
    // Grip lines at x 12, 17 and 22, from y 187 to 213.
    for (std::size_t x : {12u, 17u, 22u}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(grey(2 * x - 1, 2 * 200), 164);
        EXPECT_EQ(grey(2 * x, 2 * 200), 164);
        EXPECT_EQ(grey(2 * x - 3, 2 * 200), 220);
        EXPECT_EQ(grey(2 * x + 2, 2 * 200), 220);
        EXPECT_EQ(grey(2 * x, 2 * 180), 220);
    }
    EXPECT_EQ(grey(2 * 14, 400), 220);
}

// A context over a store file with notes, and a record whose name is mandatory, so a save can fail.
struct DeletionStack {
    std::shared_ptr<coredata::NSManagedObjectContext> context;
    std::shared_ptr<coredata::NSFetchedResultsController> controller;

    DeletionStack() {
        coredata::NSAttributeDescription text;
        text.name = "text";
        text.attributeType = coredata::NSAttributeType::string;
        coredata::NSAttributeDescription name;
        name.name = "name";
        name.attributeType = coredata::NSAttributeType::string;
        name.isOptional = false;
        auto model = coredata::NSManagedObjectModel::create({coredata::NSEntityDescription("Note", "", {text}, {}),
                                                             coredata::NSEntityDescription("Strict", "", {name}, {})});
        EXPECT_TRUE(model.ok());
        auto coordinator = coredata::NSPersistentStoreCoordinator::create(model.value());
        auto store = coordinator->addPersistentStore(
            coredata::NSSQLiteStoreType, std::nullopt,
            foundation::URL::fileURLWithPath(foundation::Sandbox::documentsDirectory() + "/Deletion.sqlite"), {});
        EXPECT_TRUE(store.ok());
        context = coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        for (const char* t : {"a", "b", "c"})
            context->insertNewObjectForEntityForName("Note")->setValueForKey(t, "text");
        EXPECT_TRUE(context->save().ok());
        coredata::NSFetchRequest request("Note");
        request.setSortDescriptors({{"text", true}});
        controller = coredata::NSFetchedResultsController::create(request, context, std::nullopt);
        EXPECT_TRUE(controller->performFetch().ok());
    }

    std::vector<std::string> storedTexts() const {
        auto reader =
            coredata::NSManagedObjectContext::create(coredata::NSManagedObjectContextConcurrencyType::mainQueue);
        reader->setPersistentStoreCoordinator(context->persistentStoreCoordinator());
        coredata::NSFetchRequest request("Note");
        request.setSortDescriptors({{"text", true}});
        std::vector<std::string> texts;
        auto found = reader->executeFetchRequest(request);
        EXPECT_TRUE(found.ok());
        for (const auto& note : found.value()) texts.push_back(note->valueForKey("text").stringOr("?"));
        return texts;
    }
};

TEST(FetchedResultsDeletion, DeletesByIndexPathSavedAtOnceOrLeftForLater) {
    DeletionStack stack;
    deleteObjectAt(*stack.controller, foundation::IndexPath{0, 1}, false);
    EXPECT_TRUE(stack.context->hasChanges());
    EXPECT_EQ(stack.storedTexts(), (std::vector<std::string>{"a", "b", "c"}));

    deleteObject(*stack.controller, stack.controller->objectAtIndexPath(foundation::IndexPath{0, 0}), true);
    EXPECT_FALSE(stack.context->hasChanges());
    EXPECT_EQ(stack.storedTexts(), (std::vector<std::string>{"c"}));
}

TEST(FetchedResultsDeletion, AFailedSaveIsLoggedAsAnError) {
    DeletionStack stack;
    auto errors = quelmo::test::CapturedLog::install();
    // A record without its mandatory name makes the save fail validation.
    stack.context->insertNewObjectForEntityForName("Strict");
    deleteObjectAt(*stack.controller, foundation::IndexPath{0, 0}, true);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return !errors->errorLines().empty(); }));
    {
        auto lines = errors->errorLines();
        EXPECT_NE(lines[0].find("saving the context failed"), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(stack.context->hasChanges());
    EXPECT_EQ(stack.storedTexts(), (std::vector<std::string>{"a", "b", "c"}));
    qmcore::QMCLog::sharedInstance().setCustomLoggers({});
}

}  // namespace
