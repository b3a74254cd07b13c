#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/BottomSheet/BottomSheet.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/BottomSheet/BottomSheetInternal.hpp"
#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace qmuiutils {
namespace {

using declarativeui::AnyView;
using declarativeui::Binding;
using declarativeui::CGFloat;
using declarativeui::CGRect;
using State = uikit::UIGestureRecognizerState;

constexpr CGFloat screenHeight = 844;

struct Pick {
    int number = 0;
    std::string title;
    int id() const { return number; }
};

// A screen that owns the bound item; the test writes it through the binding the body hands out.
struct SheetScreen {
    declarativeui::State<std::optional<Pick>> picked{std::nullopt};
    std::shared_ptr<std::optional<Binding<std::optional<Pick>>>> binding;
    std::shared_ptr<int> dismissals;
    auto dynamicProperties() { return std::tie(picked); }
    AnyView body() const {
        *binding = picked.binding();
        auto counter = dismissals;
        return bottomSheet<Pick>(
            declarativeui::TextVerbatim("Screen"), picked.binding(), [counter] { ++*counter; },
            [](const Pick& pick) {
                return declarativeui::TextVerbatim(pick.title).frame(std::nullopt, CGFloat(100 * pick.number));
            });
    }
};

class BottomSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
        root_ = std::make_shared<uikit::UIViewController>();
        quelmo::test::PhoneScreen::Options options;
        options.prepareWindow = [this](uikit::UIWindow& window) { window.setRootViewController(root_); };
        ASSERT_TRUE(phone_.start(std::move(options)));
        window_ = phone_.window();
    }
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        coretext::TextMeasurer::install(nullptr);
    }

    // Shows a sheet of `height` points through a coordinator; answers its presentation controller.
    std::shared_ptr<BottomSheetPresentationController> show(BottomSheetCoordinator& coordinator, CGFloat height,
                                                            std::string id = "1") {
        BottomSheetCoordinator::Update update;
        update.itemId = std::move(id);
        update.sheet = [height] {
            return declarativeui::Color(uikit::UIColor::redColor()).frame(std::nullopt, height);
        };
        update.clearItem = [] {};
        coordinator.update(std::move(update));
        EXPECT_TRUE(uikit::settle());
        return coordinator.transitioningDelegate() ? coordinator.transitioningDelegate()->presentationController()
                                                   : nullptr;
    }

    quelmo::test::PhoneScreen phone_;
    std::shared_ptr<uikit::UIWindow> window_;
    std::shared_ptr<uikit::UIViewController> root_;
};

TEST_F(BottomSheetTest, TheSheetTakesItsFittingHeightUpToTheContainerMinus150) {
    struct Case {
        CGFloat content;
        CGRect expected;
    };
    for (const auto& c : {Case{300, {0, screenHeight - 300, 390, 300}}, Case{900, {0, 150, 390, screenHeight - 150}}}) {
        BottomSheetCoordinator coordinator;
        auto pc = show(coordinator, c.content);
        ASSERT_TRUE(pc);
        EXPECT_EQ(root_->presentedViewController(), coordinator.host());
        EXPECT_EQ(pc->wrapperView()->frame(), c.expected) << c.content;
        EXPECT_EQ(coordinator.host()->view()->frame(), pc->wrapperView()->bounds());
        EXPECT_EQ(pc->dimmingView()->alpha(), 0.5);
        EXPECT_EQ(pc->wrapperView()->layer()->cornerRadius(), 25);
        coordinator.update({std::nullopt, nullptr, nullptr, [] {}, [] {}});
        ASSERT_TRUE(uikit::settle());
        EXPECT_FALSE(root_->presentedViewController());
    }
}

TEST_F(BottomSheetTest, ADragEndsTheDismissalByItsProgressAndVelocity) {
    struct Case {
        const char* name;
        CGFloat fraction;  // of the sheet's height
        CGFloat velocity;
        bool dismisses;
    };
    const Case cases[] = {
        {"a flick over 750 finishes from any progress", 0.1, 751, true},
        {"past half with no upward speed finishes", 0.6, 0, true},
        {"exactly half with at most 750 cancels", 0.5, 750, false},
        {"moving up cancels", 0.8, -10, false},
        {"dragged above the resting place stays at 0", -0.5, 0, false},
    };
    for (const auto& c : cases) {
        BottomSheetCoordinator coordinator;
        auto pc = show(coordinator, 400);
        ASSERT_TRUE(pc);
        const CGRect resting = pc->wrapperView()->frame();
        pc->handlePan(State::began, 0, 0);
        EXPECT_TRUE(pc->isDismissing()) << c.name;
        EXPECT_TRUE(pc->interactiveTransition()->wantsInteractiveStart()) << c.name;
        pc->handlePan(State::changed, 400 * c.fraction, c.velocity);
        EXPECT_EQ(pc->interactiveTransition()->percentComplete(), std::max<CGFloat>(0, c.fraction)) << c.name;
        pc->handlePan(State::ended, 400 * c.fraction, c.velocity);
        if (!c.dismisses) {
            EXPECT_EQ(pc->interactiveTransition()->completionSpeed(), 0.6) << c.name;
            EXPECT_EQ(pc->interactiveTransition()->completionCurve(),
                      BottomSheetInteractiveTransition::CompletionCurve::easeIn)
                << c.name;
        }
        ASSERT_TRUE(uikit::settle()) << c.name;
        EXPECT_EQ(root_->presentedViewController() == nullptr, c.dismisses) << c.name;
        EXPECT_FALSE(pc->isDismissing()) << c.name;
        EXPECT_FALSE(pc->interactiveTransition()->wantsInteractiveStart()) << c.name;
        if (!c.dismisses) {
            EXPECT_EQ(pc->wrapperView()->frame(), resting) << c.name;
            EXPECT_EQ(coordinator.host()->view()->frame(), pc->wrapperView()->bounds()) << c.name;
            root_->dismiss(false);
            ASSERT_TRUE(uikit::settle());
        }
    }
}

TEST_F(BottomSheetTest, RealTouchesDragTheSheetButNotTheDimmedArea) {
    BottomSheetCoordinator coordinator;
    auto pc = show(coordinator, 300);
    ASSERT_TRUE(pc);
    uikit::UIEventDriver driver(window_);
    // A drag that starts on the dimmed area never starts a dismissal.
    driver.pan({200, 200}, {200, 600});
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(root_->presentedViewController(), coordinator.host());
    EXPECT_EQ(pc->wrapperView()->frame(), (CGRect{0, screenHeight - 300, 390, 300}));
    // Two thirds of the sheet down, slower than 750 points per second: dismissed.
    driver.pan({200, screenHeight - 250}, {200, screenHeight - 50});
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(BottomSheetTest, ATapOnTheDimmedAreaDismisses) {
    BottomSheetCoordinator coordinator;
    ASSERT_TRUE(show(coordinator, 300));
    uikit::UIEventDriver driver(window_);
    driver.tapAtPoint({200, 100});
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(BottomSheetTest, ACancelledDragLeavesASheetThatATapOnTheDimmingDismisses) {
    BottomSheetCoordinator coordinator;
    auto pc = show(coordinator, 300);
    pc->handlePan(State::began, 0, 0);
    pc->handlePan(State::changed, 60, 0);
    pc->handlePan(State::cancelled, 60, 0);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(root_->presentedViewController(), coordinator.host());
    EXPECT_EQ(pc->interactiveTransition()->completionSpeed(), 1.0);
    // A tap-started dismissal runs by itself.
    pc->didTapDimmingView();
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(BottomSheetTest, GrabbingATapStartedDismissalContinuesItInsteadOfStartingAnother) {
    BottomSheetCoordinator coordinator;
    auto pc = show(coordinator, 300);
    pc->didTapDimmingView();
    ASSERT_TRUE(pc->isDismissing());
    auto& clock = quelmo::test::useManualClock();
    clock.advance(0.1);  // 40 % of the 0.25 s slide
    pc->handlePan(State::began, 0, 0);
    EXPECT_NEAR(pc->initialProgress(), 0.4, 0.05);
    pc->handlePan(State::ended, 100, 0);  // 0.4 + 1/3: past half
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(BottomSheetTest, TheBindingPresentsUpdatesInPlaceReplacesAndClearsTheSheet) {
    auto binding = std::make_shared<std::optional<Binding<std::optional<Pick>>>>();
    auto dismissals = std::make_shared<int>(0);
    auto graph =
        declarativeui::ViewGraph::create(SheetScreen{std::optional<Pick>(), binding, dismissals}, {390, screenHeight});
    graph->updateIfNeeded();
    ASSERT_TRUE(*binding);
    EXPECT_FALSE(root_->presentedViewController());

    (*binding)->set(Pick{1, "one"});
    ASSERT_TRUE(uikit::settle());
    auto host = std::dynamic_pointer_cast<declarativeui::UIHostingController>(root_->presentedViewController());
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->graph()->findText("one"));
    // The content moves with the sheet's spring.
    auto rootModifiers = host->graph()->root()->modifiers();
    EXPECT_NE(std::find(rootModifiers.begin(), rootModifiers.end(),
                        declarativeui::ModifierInfo{"animation", "spring 0.55 0.825"}),
              rootModifiers.end());

    // The same id: the same sheet, new content, new height.
    (*binding)->set(Pick{1, "uno"});
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root_->presentedViewController(), host);
    EXPECT_TRUE(host->graph()->findText("uno"));
    EXPECT_EQ(host->view()->superview()->frame().size.height, 100);
    EXPECT_EQ(*dismissals, 0);

    // Another id: the sheet goes, onDismiss runs once, and the new item's sheet comes.
    (*binding)->set(Pick{2, "two"});
    ASSERT_TRUE(uikit::settle());
    auto second = std::dynamic_pointer_cast<declarativeui::UIHostingController>(root_->presentedViewController());
    ASSERT_TRUE(second);
    EXPECT_NE(second, host);
    EXPECT_TRUE(second->graph()->findText("two"));
    EXPECT_EQ((*binding)->get()->number, 2);
    EXPECT_EQ(*dismissals, 1);

    // Cleared by the caller: dismissed.
    (*binding)->set(std::nullopt);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
    EXPECT_EQ(*dismissals, 2);
}

struct FlagScreen {
    declarativeui::State<bool> shown{true};
    std::shared_ptr<std::optional<Binding<bool>>> flag;
    auto dynamicProperties() { return std::tie(shown); }
    AnyView body() const {
        *flag = shown.binding();
        return bottomSheet(declarativeui::TextVerbatim("Screen"), shown.binding(),
                           [] { return declarativeui::TextVerbatim("Sheet").frame(std::nullopt, CGFloat(200)); });
    }
};

TEST_F(BottomSheetTest, TheTruthValueFormClearsItsFlagWhenTheSheetIsTappedAway) {
    auto flag = std::make_shared<std::optional<Binding<bool>>>();
    auto graph = declarativeui::ViewGraph::create(FlagScreen{true, flag}, {390, screenHeight});
    graph->updateIfNeeded();
    ASSERT_TRUE(uikit::settle());
    auto host = root_->presentedViewController();
    ASSERT_TRUE(host);
    graph->invalidate();  // a re-evaluation keeps the one sheet
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root_->presentedViewController(), host);
    auto pc = std::dynamic_pointer_cast<BottomSheetPresentationController>(host->presentationController());
    ASSERT_TRUE(pc);
    pc->didTapDimmingView();
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root_->presentedViewController());
    EXPECT_FALSE((*flag)->get());
}

TEST_F(BottomSheetTest, WithoutAKeyWindowNothingIsShownAndNothingFails) {
    window_->setHidden(true);
    BottomSheetCoordinator coordinator;
    auto pc = show(coordinator, 300);
    EXPECT_TRUE(coordinator.host());
    EXPECT_FALSE(coordinator.host()->presentingViewController());
    coordinator.update({std::nullopt, nullptr, nullptr, [] {}, [] {}});
    EXPECT_FALSE(coordinator.host());
}

}  // namespace
}  // namespace qmuiutils
