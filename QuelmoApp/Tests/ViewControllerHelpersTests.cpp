#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Categories/UIViewController+QMAHelpers.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

class ViewControllerHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
    }
};

struct DismissableScreen : uikit::UIViewController, quelmoapp::DismissableWithLeftBarButtonItem {};

TEST_F(ViewControllerHelpersTest, EmbedPinsTheChildToTheOwnViewWithoutAContainer) {
    auto parent = std::make_shared<uikit::UIViewController>();
    parent->view()->setFrame(uikit::CGRect{0, 0, 320, 480});
    auto child = std::make_shared<uikit::UIViewController>();
    quelmoapp::embed(*parent, child);
    EXPECT_EQ(child->view()->superview(), parent->view());
    EXPECT_EQ(child->parent(), parent);
    EXPECT_FALSE(child->view()->translatesAutoresizingMaskIntoConstraints());
    parent->view()->layoutIfNeeded();
    EXPECT_EQ(child->view()->frame(), (uikit::CGRect{0, 0, 320, 480}));
}

TEST_F(ViewControllerHelpersTest, TheDoneButtonShowsCancelAndRunsItsActionOncePerTap) {
    auto screen = std::make_shared<DismissableScreen>();
    int done = 0;
    quelmoapp::addDoneLeftBarButtonItem(*screen, [&] { ++done; });
    auto item = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    auto button = std::dynamic_pointer_cast<quelmoapp::QMABlockButton>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), foundation::NSLocalizedString("button.cancel"));
    button->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    button->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(done, 2);
    button->setDidTouchUpInside(nullptr);
    EXPECT_TRUE(button->allTargets().empty()) << "clearing the callback removes the target";
}

TEST_F(ViewControllerHelpersTest, AppearanceWithoutFontChangesOnlyTheOwnBar) {
    auto screen = std::make_shared<uikit::UIViewController>();
    auto navigation = uikit::UINavigationController::create(screen);
    const auto before = uikit::UINavigationBar::appearance().standardAppearance;
    quelmoapp::adjustAppearence(*screen, nullptr);
    EXPECT_EQ(navigation->navigationBar()->standardAppearance().background, uikit::UIBarAppearanceBackground::opaque);
    EXPECT_EQ(navigation->navigationBar()->standardAppearance().backgroundColor, quelmoapp::quelmoWhite());
    EXPECT_TRUE(navigation->navigationBar()->scrollEdgeAppearance());
    EXPECT_EQ(uikit::UINavigationBar::appearance().standardAppearance.has_value(), before.has_value());

    quelmoapp::adjustAppearence(*screen, uikit::UIFont::systemFontOfSize(12));
    EXPECT_TRUE(uikit::UINavigationBar::appearance().standardAppearance);
    EXPECT_EQ(uikit::UINavigationBar::appearance().translucent, false);
}

TEST_F(ViewControllerHelpersTest, PushRunsItsCompletion) {
    auto root = std::make_shared<uikit::UIViewController>();
    auto navigation = uikit::UINavigationController::create(root);
    auto window = uikit::UIWindow::create(uikit::CGRect{0, 0, 320, 480});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    bool completed = false;
    quelmoapp::pushViewController(*navigation, std::make_shared<uikit::UIViewController>(), false,
                                  [&] { completed = true; });
    quelmo::test::useManualClock().advance(1);
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return completed; }, 5));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(ViewControllerHelpersTest, EachDoneAccessoryIsANewToolbarThatEndsEditing) {
    auto field = std::make_shared<uikit::UITextField>(uikit::CGRect{0, 0, 200, 30});
    quelmoapp::setDoneAccessory(*field, false);
    EXPECT_FALSE(field->inputAccessoryView());
    quelmoapp::setDoneAccessory(*field, true);
    auto first = std::dynamic_pointer_cast<uikit::UIToolbar>(field->inputAccessoryView());
    ASSERT_TRUE(first);
    ASSERT_EQ(first->items().size(), 2u);
    EXPECT_EQ(first->items()[1]->title(), foundation::NSLocalizedString("button.done"));
    EXPECT_EQ(first->items()[1]->style(), uikit::UIBarButtonItemStyle::done);
    quelmoapp::setDoneAccessory(*field, true);
    EXPECT_NE(field->inputAccessoryView(), first);
}

TEST_F(ViewControllerHelpersTest, ResultStateAppendsOnlyNonEmptyLists) {
    quelmoapp::QMAResultScreenState state(nullptr, nullptr, std::vector<std::any>{1, 2});
    state.addItems(std::vector<std::any>{});
    EXPECT_EQ(state.items()->size(), 2u);
    state.addItems(std::vector<std::any>{3});
    EXPECT_EQ(state.items()->size(), 3u);
    quelmoapp::QMAResultScreenState none(nullptr, nullptr, std::nullopt);
    none.addItems(std::vector<std::any>{1});
    EXPECT_FALSE(none.items());
}

}  // namespace
