/*
 * Drives the calculator's screens inside a navigation controller, from the form through
 * calculation to the result, info and share screens. The fixture builds the container from its
 * storyboard, records the page names and events it reports and offers helpers to enter an amount
 * and to calculate. Tests act through button actions or table callbacks and then read the
 * controller on top of the stack, the presented sheet or the recorded names. Transitions take
 * effect over time, so the tests let the interface settle before they look at the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"

using namespace qmuiviewcontrollers;

// Shows the form container as the root of a navigation controller in the test window. Both
// recording closures capture the fixture and append to its vectors in the order the reports
// arrive.
class AffordabilityCalculatorScreens : public screentest::ScreenTest {
protected:
    void SetUp() override {
        // The base class goes first, because the window used below comes from it.
        screentest::ScreenTest::SetUp();
        auto storyboard = affordabilityCalculatorStoryboard();
        ASSERT_NE(storyboard, nullptr);
        container_ = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorFormContainerViewController>(
            storyboard->instantiateInitialViewController());
        ASSERT_NE(container_, nullptr);
        // The callbacks are set before the window shows the container, so reports made while the
        // screen first appears are recorded as well.
        container_->affordabilityCalculatorFormContainerPageNameTracking = [this](const std::string& name) {
            pages_.push_back(name);
        };
        container_->affordabilityCalculatorFormContainerEventTracking = [this](const std::string& name) {
            events_.push_back(name);
        };
        navigation_ = uikit::UINavigationController::create(container_);
        window->setRootViewController(navigation_);
        ASSERT_TRUE(uikit::settle());
        // The embedded form controller is checked only after the window has shown the container
        // and the interface has settled, since the tests reach the rows through it.
        ASSERT_NE(container_->affordabilityCalculatorFormViewController, nullptr);
    }

    // Sets the value on the form's row directly, without going through a text field. A failed
    // assertion in here ends only this helper and not the calling test, which carries on with the
    // row unchanged.
    void type(std::string_view row, foundation::Value value) {
        auto configuration = container_->affordabilityCalculatorFormViewController->configuration();
        ASSERT_NE(configuration, nullptr);
        auto found = configuration->findRowByName(row);
        ASSERT_NE(found, nullptr) << row;
        found->setRowValue(std::move(value));
    }

    // Returns the result screen if the calculation led there, and nullptr if another controller is
    // on top, as after refused input. Callers can therefore use the return value as the verdict on
    // the form. EXPECT is used because gtest's ASSERT macros cannot leave a function that returns
    // a value.
    std::shared_ptr<QMUIVCAffordabilityCalculatorResultViewController> calculate() {
        container_->calculateButtonAction(nullptr);
        EXPECT_TRUE(uikit::settle());
        return std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultViewController>(
            navigation_->topViewController());
    }

    std::shared_ptr<QMUIVCAffordabilityCalculatorFormContainerViewController> container_;
    std::shared_ptr<uikit::UINavigationController> navigation_;
    std::vector<std::string> pages_;
    std::vector<std::string> events_;
};

// Follows 150000.9 along its path: the container and the result screen both keep the fraction, and
// only the model built from it holds 150000.
TEST_F(AffordabilityCalculatorScreens, FractionalIncomeReachesTheResultAndIsTruncatedThere) {
    type(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, foundation::Value(200000));
    type(QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, foundation::Value(150000.9));
    auto result = calculate();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->personIncome, 150000.9);
    EXPECT_EQ(container_->personIncome, 150000.9);
    ASSERT_NE(result->buyingPriceModel, nullptr);
    EXPECT_EQ(result->buyingPriceModel->personIncome(), 150000);
    EXPECT_EQ(result->buyingPriceModel->ownAssets(), 200000);
    EXPECT_EQ(pages_.back(), "/buyingPriceCalcCosts");

    // The 2 x 4 table on screen: cells show the model's titles and amounts.
    auto table = result->tableView.lock();
    // The screen holds its table weakly, so the locked pointer is checked before the table
    // callbacks below are given a reference to it.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(result->numberOfSectionsInTableView(*table), 2);
    const auto& contents = result->affordabilityCalculatorResultModel->resultAllCellContent();
    for (long section = 0; section < 2; ++section) {
        EXPECT_EQ(result->tableViewNumberOfRowsInSection(*table, section), 4);
        for (long row = 0; row < 4; ++row) {
            // The cell is requested from the data source itself, so each of the eight rows is
            // checked whether or not it is scrolled into view.
            auto cell = std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorResultTableViewCell>(
                result->tableViewCellForRowAtIndexPath(*table, uikit::IndexPath::forRow(row, section)));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->affordabilityCalculatorResultTableViewCellNumber.lock()->text().value_or(""),
                      contents[static_cast<std::size_t>(section)][static_cast<std::size_t>(row)]);
        }
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Income is the fourth row of the first section.
    EXPECT_EQ(contents[0][3].rfind("CHF ", 0), 0u);
}

// An amount of 0.5 is under the limit of 1: no result is pushed, the container stays on top and an
// alert appears, while the row still holds 0.5.
TEST_F(AffordabilityCalculatorScreens, CurrencyBelowOneFailsWithTheAlertAndKeepsWhatWasTyped) {
    type(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, foundation::Value(0.5));
    type(QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, foundation::Value(150000));
    EXPECT_EQ(calculate(), nullptr);
    EXPECT_EQ(navigation_->topViewController(), container_);
    // The alert may hang on the navigation controller or on the container, so both are asked and
    // the test does not depend on which of them presents it.
    auto presented = navigation_->presentedViewController() ? navigation_->presentedViewController()
                                                            : container_->presentedViewController();
    auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(presented);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->preferredStyle(), uikit::UIAlertControllerStyle::alert);
    auto row = container_->affordabilityCalculatorFormViewController->configuration()->findRowByName("ownAssets");
    // The fallback of -1 keeps a row that lost its number from passing as 0.5.
    EXPECT_EQ(row->rowValue().asDouble().value_or(-1), 0.5);
}

// Searches depth first: the view itself, then each child's whole subtree in subview order. The
// view must not be null; nullptr comes back when the tree holds no text field.
std::shared_ptr<uikit::UITextField> firstTextField(const uikit::UIViewPtr& view) {
    if (auto field = std::dynamic_pointer_cast<uikit::UITextField>(view)) return field;
    for (const auto& child : view->subviews())
        if (auto field = firstTextField(child)) return field;
    return nullptr;
}

TEST_F(AffordabilityCalculatorScreens, ResetCalculateAndInfoRideAboveTheKeyboardWhileOneTypes) {
    // Inside this test the name window means this lambda and hides the fixture's window.
    // Converting to a null view gives window coordinates, which puts buttons from different
    // parents and the keyboard on one scale.
    auto window = [](const std::weak_ptr<uikit::UIButton>& button) {
        auto view = button.lock();
        return view->convertRectToView(view->bounds(), nullptr);
    };
    // Taken before any field has the focus, as the position the button has to return to at the
    // end.
    const auto resting = window(container_->calculateButton);
    auto field = firstTextField(container_->affordabilityCalculatorFormViewController->view());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(uikit::settle());
    const auto keyboard = uikit::UIKeyboard::frame();
    // An empty frame would mean that no keyboard came up, and the comparisons below would then
    // prove nothing.
    ASSERT_FALSE(keyboard.isEmpty());
    for (const auto& button : {container_->resetInputValuesButton, container_->calculateButton, container_->infoButton})
        EXPECT_LE(window(button).maxY(), keyboard.minY()) << button.lock()->currentTitle().value_or("info");
    // The audit covers the whole screen, but only its keyboard findings matter here, so the others
    // are removed before the list is expected to be empty.
    auto underKeyboard = phone.audit();
    std::erase_if(underKeyboard, [](const auto& f) { return f.check != uikit::UIScreenAuditCheck::keyboard; });
    EXPECT_TRUE(underKeyboard.empty()) << uikit::describeScreenAuditFindings(underKeyboard);

    field->resignFirstResponder();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(window(container_->calculateButton), resting) << "back at the foot once the keyboard goes";
}

// Reset replaces the configuration object instead of clearing its rows. The old one is held in
// typedInto during the comparison, so the new object cannot happen to reuse its address.
TEST_F(AffordabilityCalculatorScreens, ResetReportsItsEventAndEmptiesTheForm) {
    type(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, foundation::Value(200000));
    auto typedInto = container_->affordabilityCalculatorFormViewController->configuration();
    container_->resetInputValuesButtonAction(nullptr);
    EXPECT_EQ(events_, (std::vector<std::string>{"buyingPriceResetInput"}));
    // Fetched again from the controller after the reset, because the pointer taken earlier still
    // refers to the configuration with 200000 in it.
    auto fresh = container_->affordabilityCalculatorFormViewController->configuration();
    EXPECT_NE(fresh, typedInto);
    EXPECT_NE(fresh->findRowByName("ownAssets")->rowValue(), foundation::Value(200000));
}

// Only the second section has a footer, and its height follows the table's frame: 700 leaves 200
// and 400 leaves none. Even at height 0 that section supplies a view, as wide as the table, while
// the first section answers nullptr.
TEST_F(AffordabilityCalculatorScreens, FooterFillsATallTableAndVanishesInAShortOne) {
    type(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, foundation::Value(200000));
    type(QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, foundation::Value(150000));
    auto result = calculate();
    ASSERT_NE(result, nullptr);
    auto table = result->tableView.lock();
    for (auto [height, footer] : {std::pair{700.0, 200.0}, std::pair{400.0, 0.0}}) {
        // The height is set on the live table because the footer callback reads it from there at
        // each call.
        table->setFrame({0, 0, 390, height});
        EXPECT_EQ(result->tableViewHeightForFooterInSection(*table, 1), footer) << height;
        EXPECT_EQ(result->tableViewHeightForFooterInSection(*table, 0), 0);
        EXPECT_EQ(result->tableViewHeightForHeaderInSection(*table, 1), 20);
        auto view = result->tableViewViewForFooterInSection(*table, 1);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->bounds().size, (uikit::CGSize{390, footer}));
        EXPECT_EQ(result->tableViewViewForFooterInSection(*table, 0), nullptr);
    }
}

// Takes a share on a phone from tap to cancellation. Opening the sheet reports a page name through
// the result screen's own callback, and cancelling reports an event that arrives in the
// container's list.
TEST_F(AffordabilityCalculatorScreens, CancelledShareReportsItsCancelEvent) {
    type(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, foundation::Value(200000));
    type(QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, foundation::Value(150000));
    auto result = calculate();
    ASSERT_NE(result, nullptr);
    std::vector<std::string> sharePages;
    result->affordabilityCalculatorResultPageNameTrackingNoNetMetrix = [&](const std::string& page) {
        sharePages.push_back(page);
    };
    // Drops whatever was reported on the way to the result, so the comparison at the end sees only
    // the events of the share.
    events_.clear();

    // Sends the touch to the button itself, which tests its connection to the share action too.
    // The tablet test calls that action directly.
    result->bottomShareButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    ASSERT_TRUE(uikit::settle());
    auto sheet = result->presentedShareSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->presentingViewController(), nullptr);
    EXPECT_NE(sheet->modalPresentationStyle(), uikit::UIModalPresentationStyle::popover);  // a phone
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    EXPECT_NE(sheet->activityItems().front().asString()->find(" - CHF "), std::string::npos);
    EXPECT_EQ(sheet->subject().value_or(""), "affordabilityCalculator.result.share.mail.subject");
    EXPECT_EQ(sharePages, (std::vector<std::string>{"/shareBuyingPriceCalc"}));

    // The cancel event is expected only after the sheet is dismissed and the interface has
    // settled. Neither the sheet nor the navigation controller may be left in a presentation.
    sheet->cancel();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(events_, (std::vector<std::string>{"buyingPriceShareObjectCanc"}));
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_EQ(navigation_->presentedViewController(), nullptr);
}

// The first info screen stays referenced after it is popped, so the second one cannot share its
// address and the inequality proves that a new controller was made.
TEST_F(AffordabilityCalculatorScreens, InfoScreenIsPushedAnewForEveryTap) {
    container_->infoButtonAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    auto first =
        std::dynamic_pointer_cast<QMUIVCAffordabilityCalculatorInfoViewController>(navigation_->topViewController());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pages_.back(), "/buyingPriceCalcInfo");
    // In UIKit zero lines means no limit, so the info text can wrap as far as it needs.
    EXPECT_EQ(first->info.lock()->numberOfLines(), 0);
    navigation_->popViewController(false);
    ASSERT_TRUE(uikit::settle());
    container_->infoButtonAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_NE(navigation_->topViewController(), first);
}

TEST_F(AffordabilityCalculatorScreens, TabletShareSheetIsAnArrowlessPopoverFromTheCentre) {
    // The idiom belongs to the shared device object and is switched before the result screen
    // exists, so that screen and its share sheet both see a tablet.
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    type(QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, foundation::Value(200000));
    type(QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, foundation::Value(150000));
    auto result = calculate();
    ASSERT_NE(result, nullptr);
    result->shareAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    auto sheet = result->presentedShareSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->modalPresentationStyle(), uikit::UIModalPresentationStyle::popover);
    auto popover = sheet->popoverPresentationController();
    // On a tablet UIKit needs an anchor for a share sheet. It is a rectangle without size at the
    // middle of the result view, and a direction mask of 0 permits no arrow.
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->permittedArrowDirections(), 0ul);
    EXPECT_EQ(popover->sourceView(), result->view());
    const auto bounds = result->view()->bounds();
    EXPECT_EQ(popover->sourceRect(),
              (uikit::CGRect{{bounds.size.width / 2, bounds.size.height / 2}, {0, 0}}));
    sheet->cancel();
    ASSERT_TRUE(uikit::settle());
}
