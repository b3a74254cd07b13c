#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "QuelmoApp/Classes/Presentation/Views/TableViewEmptyState.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIContextualAction+QMA.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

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
