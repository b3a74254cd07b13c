#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuCells.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugViewHandler.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using tervonativesdk::TervoNativeDebugViewHandler;

class ZigZagTest : public tervotest::ClockedTest {
protected:
    void SetUp() override {
        view = std::make_shared<uikit::UIView>(uikit::CGRect{0, 0, 300, 300});
        TervoNativeDebugViewHandler::addGestureRecognizerTo(view, [this] { ++fired; });
    }
    void TearDown() override { TervoNativeDebugViewHandler::invalidate(); }
    // 'L' moves left, 'R' right, '0' stands still; answers how often the zig-zag fired.
    int swipe(const std::string& moves) {
        for (char move : moves)
            TervoNativeDebugViewHandler::instance()->advanceZigZag(move == 'L' ? -250.0 : move == 'R' ? 250.0 : 0.0);
        return fired;
    }

    std::shared_ptr<uikit::UIView> view;
    int fired = 0;
};

TEST_F(ZigZagTest, LeftRightLeftRightFiresOnceAndStandingStillCountsForNothing) {
    struct Case {
        const char* moves;
        int fires;
        std::int64_t statusAfter;
    };
    for (const auto& [moves, fires, statusAfter] : {
             Case{"LRLR", 1, 0},
             Case{"LLRLR", 1, 0},
             Case{"RLRL", 0, 3},
             Case{"RLRLR", 1, 0},
             Case{"L0R0L00R", 1, 0},
             Case{"0000", 0, 0},
             Case{"LRLRLRLR", 2, 0},
             Case{"LRLRL", 1, 1},
         }) {
        TervoNativeDebugViewHandler::addGestureRecognizerTo(view, [this] { ++fired; });
        fired = 0;
        EXPECT_EQ(swipe(moves), fires) << moves;
        EXPECT_EQ(TervoNativeDebugViewHandler::instance()->panStatus(), statusAfter) << moves;
    }
}

TEST_F(ZigZagTest, WithoutACallbackTheZigZagStillStartsOver) {
    TervoNativeDebugViewHandler::invalidate();
    EXPECT_EQ(swipe("LRL"), 0);
    EXPECT_TRUE(TervoNativeDebugViewHandler::instance()->advanceZigZag(1.0));
    EXPECT_EQ(TervoNativeDebugViewHandler::instance()->panStatus(), 0);
    EXPECT_EQ(fired, 0);
}

TEST_F(ZigZagTest, TheRecognizerSitsOnTheViewWithTheHandlerAsItsDelegate) {
    auto pan = TervoNativeDebugViewHandler::instance()->pan();
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->view(), view);
    EXPECT_EQ(pan->delegate(), TervoNativeDebugViewHandler::instance());
    uikit::UIPanGestureRecognizer other;
    EXPECT_TRUE(TervoNativeDebugViewHandler::instance()->gestureRecognizerShouldBegin(other))
        << "another recognizer is not held back";
}

class ZigZagPanTest : public tervotest::ClockedTest {
protected:
    quelmo::test::PhoneScreen phone;
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        window = phone.window();
        view = uikit::UIView::create({0, 0, 390, 844});
        window->addSubview(view);
        pan = TervoNativeDebugViewHandler::addGestureRecognizerTo(view, [this] { ++fired; });
    }
    void TearDown() override { TervoNativeDebugViewHandler::invalidate(); }
    // One touch moving by `dx`, `dy` in steps of 0.05 s.
    void stroke(uikit::UIEventDriver& driver, uikit::CGPoint& at, double dx, double dy, int steps = 3) {
        for (int i = 0; i < steps; ++i) {
            uikit::UIEventDriver::wait(0.05);
            at = {at.x + dx, at.y + dy};
            driver.touchMove({at});
        }
    }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIView> view;
    std::shared_ptr<uikit::UIPanGestureRecognizer> pan;
    int fired = 0;
};

TEST_F(ZigZagPanTest, OneHorizontalZigZagPanFiresOnceAndEndsTheGesture) {
    uikit::UIEventDriver driver;
    uikit::CGPoint at{200, 400};
    driver.touchDown({at});
    stroke(driver, at, -30, 0);
    stroke(driver, at, 30, 0);
    stroke(driver, at, -30, 0);
    stroke(driver, at, 30, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_NE(pan->state(), uikit::UIGestureRecognizerState::changed) << "the fired gesture was ended";
    stroke(driver, at, -30, 0);
    driver.touchUp();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(TervoNativeDebugViewHandler::instance()->panStatus(), 0) << "the rest of the touch counts no more";
    EXPECT_TRUE(pan->isEnabled());
}

TEST_F(ZigZagPanTest, AMainlyVerticalPanNeverStarts) {
    uikit::UIEventDriver driver;
    uikit::CGPoint at{200, 400};
    driver.touchDown({at});
    stroke(driver, at, -10, 40);
    stroke(driver, at, 10, 40);
    stroke(driver, at, -10, 40);
    stroke(driver, at, 10, 40);
    driver.touchUp();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(TervoNativeDebugViewHandler::instance()->panStatus(), 0);
}

TEST(DebugShareText, HasTheSixAppLinesThenTheEightInformationRows) {
    auto rows = tervonativesdk::TervoNativeDebugInformationRows();
    std::vector<std::string> labels;
    for (const auto& row : rows) labels.push_back(row.first);
    EXPECT_EQ(labels, (std::vector<std::string>{"SDK config", "ClientRef", "SDK version", "Opt-out", "App ID",
                                                "AAID/IDFA", "BID (userId)", "Session ID"}));
    EXPECT_EQ(rows[0].second, "no URL") << "no settings were fetched";
    EXPECT_EQ(rows[4].second, "-") << "no core, no application id";

    auto text = tervonativesdk::TervoNativeDebugShareText(rows);
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        auto end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    ASSERT_EQ(lines.size(), 14U) << text;
    EXPECT_EQ(lines[0].rfind("App Name: ", 0), 0U);
    EXPECT_EQ(lines[1].rfind("App Version: ", 0), 0U);
    EXPECT_EQ(lines[2].rfind("Device: ", 0), 0U);
    EXPECT_EQ(lines[4], "Is SDK enabled: false");
    EXPECT_EQ(lines[5].rfind("Is location tracking enabled: ", 0), 0U);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(lines[6 + i], rows[i].first + ": " + rows[i].second);
}

}  // namespace

namespace {

class RecordingSwitchCellDelegate final : public tervonativesdk::SwitchCellDelegate {
public:
    void switchChangedTo(bool value, tervonativesdk::SwitchCell& cell) override {
        changes.push_back(value);
        lastCell = &cell;
    }
    std::vector<bool> changes;
    tervonativesdk::SwitchCell* lastCell = nullptr;
};

TEST(DebugMenuSwitchCell, OnlyTheUsersChangeReachesTheDelegateAndAReusedCellStartsOff) {
    auto cell = tervonativesdk::SwitchCell::create("SwitchCell");
    auto delegate = std::make_shared<RecordingSwitchCellDelegate>();
    cell->setDelegate(delegate);
    ASSERT_TRUE(cell->label() && cell->switcher());
    EXPECT_EQ(cell->label()->superview(), cell->contentView());
    EXPECT_EQ(cell->switcher()->superview(), cell->contentView());

    cell->setOn(true);
    EXPECT_TRUE(cell->switcher()->isOn());
    EXPECT_TRUE(delegate->changes.empty()) << "setting the switch in code tells nobody";

    cell->switcher()->setOn(false);
    cell->switcher()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    EXPECT_EQ(delegate->changes, std::vector<bool>{false});
    EXPECT_EQ(delegate->lastCell, cell.get());

    cell->setOn(true);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->switcher()->isOn());
    EXPECT_EQ(delegate->changes.size(), 1U);

    delegate.reset();
    cell->switcher()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    EXPECT_FALSE(cell->delegate()) << "the delegate is held weakly";
}

TEST(DebugMenuSwitchCell, TheLabelAndSwitchSitBetweenTheContentViewsMarginsCentredVertically) {
    auto cell = tervonativesdk::SwitchCell::create("SwitchCell");
    cell->setFrame({0, 0, 320, 60});
    auto content = cell->contentView();
    // Margins of their own tell the content view's from the cell's.
    cell->setLayoutMargins({0, 2, 0, 2});
    content->setLayoutMargins({0, 24, 0, 20});
    cell->layoutIfNeeded();
    auto label = cell->label()->frame();
    auto switcher = cell->switcher()->frame();
    auto margins = content->layoutMargins();
    const auto middle = content->bounds().size.height / 2;
    EXPECT_DOUBLE_EQ(label.origin.x, margins.left);
    EXPECT_DOUBLE_EQ(switcher.origin.x + switcher.size.width, content->bounds().size.width - margins.right);
    EXPECT_DOUBLE_EQ(label.origin.x + label.size.width, switcher.origin.x);
    EXPECT_DOUBLE_EQ(switcher.origin.y + switcher.size.height / 2, middle);
    EXPECT_DOUBLE_EQ(label.origin.y + label.size.height / 2, middle);
}

}  // namespace
