#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "Platform/UIKit/UITextField.hpp"

namespace {

using namespace uikit;
using UIKeyboardAvoidance = uikit::test::UIKitTest;

// A form of 20 rows of 44 points, each holding a text field; cells stay with their rows.
class FieldsController : public UITableViewController {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 20; }
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    CGFloat tableViewHeightForRowAtIndexPath(UITableView&, const IndexPath&) override { return 44; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const IndexPath& path) override {
        auto& cell = cells[static_cast<std::size_t>(path.row)];
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "field");
            auto field = UITextField::create({16, 5, 300, 34});
            cell->contentView()->addSubview(field);
            fields[static_cast<std::size_t>(path.row)] = field;
        }
        return cell;
    }
    std::shared_ptr<UITextField> field(long row) {
        tableView()->layoutIfNeeded();
        return fields[static_cast<std::size_t>(row)];
    }
    std::vector<std::shared_ptr<UITableViewCell>> cells = std::vector<std::shared_ptr<UITableViewCell>>(20);
    std::vector<std::shared_ptr<UITextField>> fields = std::vector<std::shared_ptr<UITextField>>(20);
};

CGRect inWindow(const UIView& view) { return view.convertRectToView(view.bounds(), nullptr); }

TEST_F(UIKeyboardAvoidance, ATableControllerInsetsByTheOverlapAndShowsTheRespondersRowUntilTheKeyboardHides) {
    auto controller = std::make_shared<FieldsController>();
    window->setRootViewController(controller);
    ASSERT_TRUE(settle());
    auto table = controller->tableView();
    const auto restingInset = table->adjustedContentInset();
    const auto restingOffset = table->contentOffset();

    auto low = controller->field(15);
    ASSERT_TRUE(low);
    ASSERT_LT(inWindow(*low).minY(), 844);
    ASSERT_GT(inWindow(*low).maxY(), 844 - UIKeyboardHeight);  // under the keyboard to come
    ASSERT_TRUE(low->becomeFirstResponder());
    ASSERT_TRUE(settle());
    const auto keyboard = UIKeyboard::frame();
    EXPECT_LE(inWindow(*controller->cells[15]).maxY(), keyboard.minY());
    EXPECT_GE(inWindow(*controller->cells[15]).minY(), restingInset.top);
    // The keyboard covers the home indicator's strip: its overlap replaces that inset.
    EXPECT_EQ(table->adjustedContentInset().bottom, UIKeyboardHeight);
    EXPECT_EQ(table->contentInset().bottom, 0);  // the application's own inset stays its own

    // Another row under the keyboard while it stays up comes into view too.
    auto last = controller->field(19);
    ASSERT_TRUE(last);
    ASSERT_GT(inWindow(*last).maxY(), keyboard.minY());
    ASSERT_TRUE(last->becomeFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_LE(inWindow(*controller->cells[19]).maxY(), keyboard.minY());

    ASSERT_TRUE(last->resignFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_EQ(table->adjustedContentInset(), restingInset);
    EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
    EXPECT_GE(table->contentOffset().y, restingOffset.y);
}

TEST_F(UIKeyboardAvoidance, AScrollViewShowsAFieldTheKeyboardWouldCoverAndLeavesOneAboveIt) {
    auto scroll = UIScrollView::create({0, 0, 390, 844});
    scroll->setContentSize({390, 1200});
    window->addSubview(scroll);
    auto high = UITextField::create({16, 200, 300, 34});
    auto low = UITextField::create({16, 700, 300, 34});
    scroll->addSubview(high);
    scroll->addSubview(low);
    ASSERT_TRUE(settle());
    const auto resting = scroll->contentOffset();

    ASSERT_TRUE(high->becomeFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->contentOffset(), resting);  // nothing to move for a field in sight
    EXPECT_EQ(scroll->keyboardOverlap(), UIKeyboardHeight);

    ASSERT_TRUE(low->becomeFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_LE(inWindow(*low).maxY(), UIKeyboard::frame().minY());
    EXPECT_GE(inWindow(*low).maxY(), UIKeyboard::frame().minY() - 1);  // the least distance

    ASSERT_TRUE(low->resignFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->keyboardOverlap(), 0);
}

TEST_F(UIKeyboardAvoidance, AScrollViewAboveTheKeyboardIsLeftAloneAndAnOuterOneTakesTheInset) {
    // A field in a short horizontal strip (a tag bar) high in a scrolling page.
    auto page = UIScrollView::create({0, 0, 390, 844});
    page->setContentSize({390, 844});
    window->addSubview(page);
    auto strip = UIScrollView::create({0, 100, 390, 44});
    strip->setContentSize({800, 44});
    page->addSubview(strip);
    auto field = UITextField::create({500, 5, 200, 34});
    strip->addSubview(field);
    ASSERT_TRUE(settle());

    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_EQ(strip->keyboardOverlap(), 0);
    EXPECT_EQ(page->keyboardOverlap(), UIKeyboardHeight);

    // Gone from the window, the responder resigns and the page's inset goes with the keyboard.
    strip->removeFromSuperview();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_EQ(page->keyboardOverlap(), 0);
}

}  // namespace
