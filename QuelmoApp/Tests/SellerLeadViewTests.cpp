/*
 * Loads the seller prompt from its nib into a window, taps its rows and checks what the user sees
 * and what gets stored. Taps go through the event driver to the stack views, and the view answers
 * by changing check marks, label colours and its selected value. Two helpers read all three rows
 * back at once, so a check also covers the rows that should have stayed off. Saving is checked
 * through a separate store on the same user defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadView.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::SellerLeadStore;
using quelmoapp::SellerLeadValue;
using quelmoapp::SellerLeadView;

namespace {

class SellerLeadViewTest : public ::testing::Test {
protected:
    // The order matters: the nib is registered before the view is loaded from it, the view is in a
    // visible window before it is set up, and the layout comes last so that taps meet real frames.
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        quelmoapp::registerSellerLeadViewNib();
        view = SellerLeadView::loadFromNib();
        ASSERT_TRUE(view);
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 375, 812});
        window->addSubview(view);
        window->makeKeyAndVisible();
        view->setupView();
        window->layoutIfNeeded();
    }

    // The outlets are weak, so the row is locked first; a row that is gone fails the test instead
    // of being tapped as null.
    void tap(const std::weak_ptr<uikit::UIStackView>& row) {
        auto stack = row.lock();
        ASSERT_TRUE(stack);
        driver.tap(stack);
    }

    struct RowState {
        bool within, later, no;
        // The defaulted comparison covers all three rows, so one EXPECT_EQ also catches a second
        // row that was left on.
        bool operator==(const RowState&) const = default;
    };
    // True means visible, the opposite of isHidden, so the expected values read as the user sees
    // the rows.
    RowState checkmarksShown() const {
        return {!view->yesWithinNextThreeMonthsCheckmarkImageView.lock()->isHidden(),
                !view->yesLaterCheckmarkImageView.lock()->isHidden(), !view->noCheckmarkImageView.lock()->isHidden()};
    }
    // A label counts as active when its colour equals the view's active colour. False just says
    // that the colour is another one, which is why the first test also compares with the default
    // colour.
    RowState labelsActive() const {
        const auto active = view->activeTextColor();
        return {view->yesWithinNextThreeMonthsLabel.lock()->textColor() == active,
                view->yesLaterLabel.lock()->textColor() == active, view->noLabel.lock()->textColor() == active};
    }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<SellerLeadView> view;
    uikit::UIEventDriver driver;
};

TEST_F(SellerLeadViewTest, AFreshPromptShowsNoCheckmarkAndDefaultLabels) {
    EXPECT_EQ(checkmarksShown(), (RowState{false, false, false}));
    EXPECT_EQ(labelsActive(), (RowState{false, false, false}));
    EXPECT_EQ(view->yesLaterLabel.lock()->textColor(), view->defaultTextColor());
    // If both colours were equal, labelsActive could not tell a chosen row from the others.
    EXPECT_NE(view->defaultTextColor(), view->activeTextColor());
    EXPECT_EQ(view->selectedSellerLeadValue(), "undefined");
    EXPECT_EQ(view->getSellerLeadAnalyticsValue(), "notCompleted");
    EXPECT_EQ(view->yesLaterLabel.lock()->text(), "Yes, later");
}

TEST_F(SellerLeadViewTest, TappingLaterThenNoLeavesOnlyTheNoRowCheckedAndActive) {
    tap(view->yesLaterStackView);
    EXPECT_EQ(checkmarksShown(), (RowState{false, true, false}));
    EXPECT_EQ(view->selectedSellerLeadValue(), "yesSellLater");
    // The second tap has to undo the first: the check mark moves from the middle row to the last.
    tap(view->noStackView);
    EXPECT_EQ(checkmarksShown(), (RowState{false, false, true}));
    EXPECT_EQ(labelsActive(), (RowState{false, false, true}));
    EXPECT_EQ(view->selectedSellerLeadValue(), "no");
    EXPECT_EQ(view->getSellerLeadAnalyticsValue(), "no");
}

// The answer's text takes the row; its check mark keeps its own width at the trailing edge.
TEST_F(SellerLeadViewTest, TheCheckMarkSitsAtTheRowsTrailingEdgeBesideItsAnswer) {
    struct Row {
        std::weak_ptr<uikit::UIStackView> stack;
        std::weak_ptr<uikit::UILabel> label;
        std::weak_ptr<uikit::UIImageView> checkmark;
    };
    for (const auto& row : {Row{view->yesWithinNextThreeMonthsStackView, view->yesWithinNextThreeMonthsLabel,
                                view->yesWithinNextThreeMonthsCheckmarkImageView},
                            Row{view->yesLaterStackView, view->yesLaterLabel, view->yesLaterCheckmarkImageView},
                            Row{view->noStackView, view->noLabel, view->noCheckmarkImageView}}) {
        auto stack = row.stack.lock();
        auto label = row.label.lock();
        auto checkmark = row.checkmark.lock();
        // A stack view leaves hidden views out of its layout, so the check mark is shown directly,
        // without a tap, before its frame is measured.
        checkmark->setHidden(false);
        stack->setNeedsLayout();
        window->layoutIfNeeded();
        const auto width = stack->bounds().width();
        EXPECT_DOUBLE_EQ(checkmark->frame().width(), 24) << label->text().value_or("");
        // Its right edge equals the row's width: in a row of 300 points, a mark of 24 would run
        // from 276 to 300.
        EXPECT_DOUBLE_EQ(checkmark->frame().maxX(), width) << label->text().value_or("");
        EXPECT_DOUBLE_EQ(label->frame().minX(), 0);
        EXPECT_LE(label->frame().maxX(), checkmark->frame().minX());
        // The label must be at least as wide as its text needs, rounded up, or the text would be
        // cut: 61.3 points need 62.
        EXPECT_GE(label->frame().width(), std::ceil(label->sizeThatFits({0, 0}).width));
    }
}

// The stored text and the analytics text differ here: "yesSellIn3Month" is saved, "SellIn3Month"
// is sent.
TEST_F(SellerLeadViewTest, WithinThreeMonthsIsSentWithoutItsLeadingYes) {
    tap(view->yesWithinNextThreeMonthsStackView);
    EXPECT_EQ(checkmarksShown(), (RowState{true, false, false}));
    EXPECT_EQ(view->selectedSellerLeadValue(), "yesSellIn3Month");
    EXPECT_EQ(view->getSellerLeadAnalyticsValue(), "SellIn3Month");
}

TEST_F(SellerLeadViewTest, TheFooterCallsItsCallbackOnceAndKeepsTheAnswer) {
    int footerCalls = 0;
    view->onFooterSelected = [&footerCalls] { ++footerCalls; };
    // A row is chosen first, so the checks after the footer tap can show that the footer leaves
    // the answer alone.
    tap(view->yesLaterStackView);
    tap(view->footerStackView);
    EXPECT_EQ(footerCalls, 1);
    EXPECT_EQ(view->sellerLeadValue(), SellerLeadValue::yesSellLater);
    EXPECT_EQ(checkmarksShown(), (RowState{false, true, false}));
}

TEST_F(SellerLeadViewTest, SettingUpAgainKeepsOneTapOneAction) {
    int footerCalls = 0;
    view->onFooterSelected = [&footerCalls] { ++footerCalls; };
    tap(view->noStackView);
    // The second set-up must neither add another tap recognizer, which would make one footer tap
    // call back twice, nor lose the row chosen before it.
    view->setupView();
    EXPECT_EQ(checkmarksShown(), (RowState{false, false, true}));
    tap(view->footerStackView);
    EXPECT_EQ(footerCalls, 1);
    EXPECT_EQ(view->footerStackView.lock()->gestureRecognizers().size(), 1u);
}

TEST_F(SellerLeadViewTest, SavingWithoutATapStoresUndefinedWithTheDateAndHidesThePrompt) {
    view->saveSelectedSellerLeadValue();
    SellerLeadStore store(foundation::UserDefaults::standardUserDefaults());
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults()->stringForKey("sellerLeadValue"), "undefined");
    // The dates can be compared exactly because the manual clock does not move between saving and
    // checking.
    EXPECT_EQ(store.sellerLeadDateSet(), foundation::Date::now());
    // The show rule needs the shared remote configuration, so the stub is installed for this one
    // question and removed again below, as the fixture has no TearDown. The undefined answer has
    // just been dated, so it hides the prompt.
    quelmodal::QMDFirebaseService::setShared(std::make_shared<quelmoapptest::RemoteConfigurationStub>());
    EXPECT_FALSE(store.shouldSellerLeadViewBeVisible(quelmodal::ListingOfferType::buy));
    quelmodal::QMDFirebaseService::setShared(nullptr);
}

TEST_F(SellerLeadViewTest, SavingAfterATapStoresTheChosenAnswer) {
    tap(view->noStackView);
    view->saveSelectedSellerLeadValue();
    // A new store on the same defaults reads the answer back, so it must really have been written
    // and not just held by the view.
    SellerLeadStore store(foundation::UserDefaults::standardUserDefaults());
    EXPECT_EQ(store.sellerLeadValue(), SellerLeadValue::no);
}

}  // namespace
