#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIContextualAction+QMA.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

using quelmoapp::TableViewEmptyStateView;
using quelmoapp::TableViewEmptyStateViewModel;
using EmptyState = quelmoapp::TableViewEmptyStateViewModel::EmptyState;

namespace {

class EmptyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        quelmoapp::registerTableViewStateNibs();
        view = cellregistration::loadFromNib<TableViewEmptyStateView>();
        ASSERT_TRUE(view);
    }
    std::shared_ptr<TableViewEmptyStateView> view;
};

struct CountingEmptyStateDelegate : quelmoapp::TableViewEmptyStateActionDelegate {
    int actions = 0;
    void emptyStateViewDidCommitAction() override { ++actions; }
};

TEST_F(EmptyStateTest, EachStateShowsItsSymbolTextsAndButtonAndNoTip) {
    struct Case {
        EmptyState state;
        const char *symbol, *title, *message, *button;
    };
    for (const auto& c : {Case{EmptyState::alerts, "bell", "alerts.emptyState.title", "alerts.emptyState.message",
                               "watchlist.emptyState.search"},
                          Case{EmptyState::watchlist, "heart", "watchlist.emptyState.title",
                               "watchlist.emptyState.message", "watchlist.emptyState.search"},
                          Case{EmptyState::homefeed, "bell", "object.noData.alert.title",
                               "homefeed.subscription.emptycell.title", "homefeed.emptycell.button.title"}}) {
        // A tip left over from an earlier configuration must go.
        view->bottomTipLabel()->setText("stale");
        view->bottomTipLabel()->setHidden(false);
        TableViewEmptyStateViewModel model(c.state);
        view->configureWith(model);
        EXPECT_EQ(view->iconImageView()->image(),
                  uikit::UIImage::systemName(c.symbol,
                                             uikit::UIImageSymbolConfiguration{10, uikit::UIImageSymbolWeight::light,
                                                                               uikit::UIImageSymbolScale::large}))
            << c.symbol;
        EXPECT_EQ(view->titleMessageLabel()->text(), foundation::NSLocalizedString(c.title));
        EXPECT_EQ(view->messageLabel()->text(), foundation::NSLocalizedString(c.message));
        EXPECT_EQ(view->searchButton()->titleForState(uikit::UIControlStateNormal),
                  foundation::NSLocalizedString(c.button));
        EXPECT_EQ(view->searchButton()->titleForState(uikit::UIControlStateHighlighted),
                  foundation::NSLocalizedString(c.button));
        EXPECT_NE(foundation::NSLocalizedString(c.button), c.button) << "the key has a text";
        EXPECT_TRUE(view->bottomTipLabel()->isHidden());
        EXPECT_FALSE(view->bottomTipLabel()->text());
    }
    EXPECT_FALSE(TableViewEmptyStateViewModel::emptyStateFromRawValue(3));
    EXPECT_EQ(TableViewEmptyStateViewModel::emptyStateFromRawValue(2), EmptyState::homefeed);
}

TEST_F(EmptyStateTest, TheButtonTellsTheDelegateAndDoesNothingWithoutOne) {
    view->searchButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    auto delegate = std::make_shared<CountingEmptyStateDelegate>();
    view->delegate = delegate;
    view->searchButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(delegate->actions, 1);
    delegate.reset();
    view->searchButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
}

TEST_F(EmptyStateTest, TheErrorViewWiresItsRetryButton) {
    auto errorView = cellregistration::loadFromNib<quelmoapp::TableViewErrorView>();
    ASSERT_TRUE(errorView && errorView->retryButton());
    struct Retrier : foundation::NSObject {
        int retries = 0;
        void retry() { ++retries; }
    };
    auto retrier = std::make_shared<Retrier>();
    errorView->addRetryTarget(retrier, uikit::selector<&Retrier::retry>("retry"), uikit::UIControlEventTouchUpInside);
    errorView->retryButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    EXPECT_EQ(retrier->retries, 1);
}

// A list screen in a navigation controller, its state view filling the screen's view.
class ListStateOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::PhoneScreen().prepare();
        quelmoapptest::useApplicationMainBundle();
        quelmoapp::registerTableViewStateNibs();
    }
    void show(const uikit::UIViewPtr& stateView) {
        screen = std::make_shared<uikit::UIViewController>();
        navigation = uikit::UINavigationController::create(screen);
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        stateView->setFrame(screen->view()->bounds());
        stateView->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth |
                                       uikit::UIViewAutoresizingFlexibleHeight);
        screen->view()->addSubview(stateView);
        uikit::settle();
        window->layoutIfNeeded();
    }
    /// The state view's safe area in window coordinates: below the navigation bar, above the home indicator.
    uikit::CGRect safeAreaInWindow(const uikit::UIView& view) const {
        return view.convertRectToView(uikit::UIEdgeInsetsInsetRect(view.bounds(), view.safeAreaInsets()), window);
    }
    std::shared_ptr<uikit::UIViewController> screen;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<uikit::UIWindow> window;
};

TEST_F(ListStateOnScreenTest, ContentLiesInTheSafeAreaAndTheButtonTitleIsReadableInBothAppearances) {
    struct Case {
        const char* name;
        std::function<std::pair<uikit::UIViewPtr, std::shared_ptr<uikit::UIButton>>()> make;
    };
    const auto emptyState = [](EmptyState state) {
        return [state]() -> std::pair<uikit::UIViewPtr, std::shared_ptr<uikit::UIButton>> {
            auto view = cellregistration::loadFromNib<TableViewEmptyStateView>();
            view->configureWith(TableViewEmptyStateViewModel(state));
            return {view, view->searchButton()};
        };
    };
    for (const auto& c :
         {Case{"alerts", emptyState(EmptyState::alerts)}, Case{"watchlist", emptyState(EmptyState::watchlist)},
          Case{"homefeed", emptyState(EmptyState::homefeed)},
          Case{"error", [] {
                   auto view = cellregistration::loadFromNib<quelmoapp::TableViewErrorView>();
                   return std::pair<uikit::UIViewPtr, std::shared_ptr<uikit::UIButton>>{view, view->retryButton()};
               }}}) {
        auto [view, button] = c.make();
        show(view);
        const auto safe = safeAreaInWindow(*view);
        EXPECT_GE(safe.minY(), navigation->navigationBar()->frame().maxY()) << c.name;
        for (const auto& sub : view->subviews()) {
            if (sub->isHidden()) continue;
            const auto frame = sub->convertRectToView(sub->bounds(), window);
            EXPECT_TRUE(frame.height() > 0 && frame.width() > 0) << c.name;
            EXPECT_GE(frame.minY(), safe.minY()) << c.name << ": under the navigation bar";
            EXPECT_LE(frame.maxY(), safe.maxY()) << c.name;
            EXPECT_GE(frame.minX(), safe.minX()) << c.name;
            EXPECT_LE(frame.maxX(), safe.maxX()) << c.name;
        }
        ASSERT_TRUE(button->backgroundColor()) << c.name;
        EXPECT_NE(button->currentTitle().value_or(""), "") << c.name;
        EXPECT_GE(button->frame().height(), 44) << c.name;
        for (auto style : {uikit::UIUserInterfaceStyle::light, uikit::UIUserInterfaceStyle::dark})
            EXPECT_GE(quelmoapptest::contrastRatio(button->currentTitleColor(), *button->backgroundColor(), style), 4.5)
                << c.name << (style == uikit::UIUserInterfaceStyle::dark ? " dark" : " light");
        window->setHidden(true);
    }
}

TEST(SwipeActions, ShareTitlesStylesColoursAndIcons) {
    quelmoapptest::useApplicationMainBundle();
    int handled = 0;
    auto handler = [&handled](uikit::UIContextualAction&, const uikit::UIViewPtr&,
                              foundation::UniqueFunction<void(bool)> done) {
        ++handled;
        done(true);
    };
    using A = quelmoapp::QMAContextualActions;
    auto del = A::deleteAction(handler);
    auto share = A::shareAction(handler);
    auto email = A::emailAction(handler);
    auto call = A::callAction(handler);
    auto seen = A::seenItemAction(true, handler);
    auto unseen = A::seenItemAction(false, handler);

    EXPECT_EQ(del->style(), uikit::UIContextualActionStyle::destructive);
    for (const auto& action : {share, email, call, seen, unseen})
        EXPECT_EQ(action->style(), uikit::UIContextualActionStyle::normal);
    EXPECT_EQ(del->title(), foundation::NSLocalizedString("button.delete"));
    EXPECT_EQ(seen->title(), foundation::NSLocalizedString("button.seen"));
    EXPECT_EQ(unseen->title(), foundation::NSLocalizedString("button.unseen"));
    EXPECT_NE(seen->title(), unseen->title());

    EXPECT_EQ(share->backgroundColor(), call->backgroundColor());
    EXPECT_EQ(email->backgroundColor(), seen->backgroundColor());
    EXPECT_NE(share->backgroundColor(), email->backgroundColor());
    ASSERT_TRUE(share->image() && call->image());
    EXPECT_EQ(share->image()->renderingMode(), uikit::UIImageRenderingMode::alwaysOriginal);
    EXPECT_EQ(share->image()->tintColor(), call->image()->tintColor());
    EXPECT_EQ(share->image()->tintColor(), email->backgroundColor()) << "icons in the darker blue";
    EXPECT_EQ(del->image(), uikit::UIImage::systemName("trash"));
    EXPECT_FALSE(seen->image());

    del->handler()(*del, nullptr, [](bool) {});
    EXPECT_EQ(handled, 1);
}

}  // namespace
