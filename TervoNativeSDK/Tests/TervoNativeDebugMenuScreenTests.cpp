#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugMenuViewController.hpp"
#include "TervoNativeSDK/Source/DebugMenu/TervoNativeDebugViewHandler.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using tervonativesdk::SubtitleCell;
using tervonativesdk::SwitchCell;
using tervonativesdk::TervoNative;
using tervonativesdk::TervoNativeDebugMenuViewController;
using tervonativesdk::TervoNativeDebugViewHandler;

class DebugMenuScreenTest : public tervotest::ClockedTest {
protected:
    quelmo::test::PhoneScreen phone;
    void SetUp() override {
        root = std::make_shared<uikit::UIViewController>();
        quelmo::test::PhoneScreen::Options options;
        options.prepareWindow = [this](uikit::UIWindow& shown) { shown.setRootViewController(root); };
        ASSERT_TRUE(phone.start(std::move(options)));
        window = phone.window();
        menu = TervoNativeDebugViewHandler::createDebugMenuViewController();
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    std::shared_ptr<uikit::UIActivityViewController> presentedSheet() const {
        // Inside a navigation controller, the navigation controller presents.
        for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController())
            if (auto sheet = std::dynamic_pointer_cast<uikit::UIActivityViewController>(shown)) return sheet;
        return nullptr;
    }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root;
    std::shared_ptr<TervoNativeDebugMenuViewController> menu;
};

TEST_F(DebugMenuScreenTest, ShowsTheSwitchesTheRefreshRowAndTheInformationRows) {
    root->present(uikit::UINavigationController::create(menu), false);
    ASSERT_TRUE(uikit::settle());
    auto table = menu->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(menu->title(), "TervoNative Settings");
    EXPECT_EQ(table->style(), uikit::UITableViewStyle::grouped);
    EXPECT_EQ(table->frame(), menu->view()->bounds()) << "pinned to the view's edges";
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 8);

    auto devConfig = std::dynamic_pointer_cast<SwitchCell>(table->cellForRowAtIndexPath({0, 0}));
    auto refresh = table->cellForRowAtIndexPath({0, 1});
    auto optOut = std::dynamic_pointer_cast<SwitchCell>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(devConfig && refresh && optOut);
    EXPECT_EQ(devConfig->label()->text(), "Dev config");
    EXPECT_EQ(devConfig->switcher()->isOn(), TervoNative::isUsingDevelopmentURL());
    EXPECT_EQ(refresh->textLabel()->text(), "Refresh config");
    EXPECT_EQ(optOut->label()->text(), "Opt-out");
    EXPECT_EQ(optOut->switcher()->isOn(), TervoNative::isOptedOut());

    auto first = std::dynamic_pointer_cast<SubtitleCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->style(), uikit::UITableViewCellStyle::subtitle);
    EXPECT_EQ(first->textLabel()->text(), "SDK config");
    EXPECT_EQ(first->detailTextLabel()->text(), "no URL");
    EXPECT_EQ(first->detailTextLabel()->numberOfLines(), 0);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 70);

    // Only the refresh row can be selected; selecting it deselects at once.
    EXPECT_FALSE(menu->tableViewWillSelectRowAtIndexPath(*table, {0, 0}));
    EXPECT_EQ(menu->tableViewWillSelectRowAtIndexPath(*table, {0, 1}), (uikit::IndexPath{0, 1}));
    EXPECT_FALSE(menu->tableViewWillSelectRowAtIndexPath(*table, {1, 0}));
    uikit::UIEventDriver driver;
    driver.tap(refresh);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(DebugMenuScreenTest, InANavigationControllerTheActionButtonSharesTheReport) {
    root->present(uikit::UINavigationController::create(menu), false);
    ASSERT_TRUE(uikit::settle());
    auto item = menu->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->systemItem(), uikit::UIBarButtonSystemItem::action);
    EXPECT_FALSE(menu->tableView()->tableHeaderView());

    uikit::UIEventDriver driver;
    driver.tap(item->view());
    ASSERT_TRUE(uikit::settle());
    auto sheet = presentedSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 1U);
    ASSERT_TRUE(sheet->activityItems()[0].asString());
    EXPECT_EQ(*sheet->activityItems()[0].asString(), tervonativesdk::TervoNativeDebugShareText(menu->sdkData()));
}

TEST_F(DebugMenuScreenTest, PresentedAloneItSharesFromAHeaderButtonAndClosesWithAPinch) {
    root->present(menu, false);
    ASSERT_TRUE(uikit::settle());
    auto button = std::dynamic_pointer_cast<uikit::UIButton>(menu->tableView()->tableHeaderView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "Share");
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 24);
    EXPECT_GT(button->frame().height(), 0) << "sized to fit";

    uikit::UIEventDriver driver;
    driver.tap(button);
    ASSERT_TRUE(uikit::settle());
    auto sheet = presentedSheet();
    ASSERT_TRUE(sheet);
    sheet->cancel();
    ASSERT_TRUE(uikit::settle());
    ASSERT_FALSE(menu->presentedViewController());

    std::weak_ptr<TervoNativeDebugMenuViewController> weakMenu = menu;
    driver.pinch({195, 422}, 200, 80);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(root->presentedViewController()) << "the pinch dismissed the screen";
    menu.reset();
    EXPECT_TRUE(weakMenu.expired());
}

TEST_F(DebugMenuScreenTest, BothWaysOfShowingTheMenuPassTheScreenAudit) {
    struct Presentation {
        const char* name;
        bool inNavigation;
    };
    for (const auto& shown : {Presentation{"in a navigation controller", true}, Presentation{"alone", false}}) {
        SCOPED_TRACE(shown.name);
        auto screen = TervoNativeDebugViewHandler::createDebugMenuViewController();
        std::shared_ptr<uikit::UIViewController> presented = screen;
        if (shown.inNavigation) presented = uikit::UINavigationController::create(screen);
        root->present(presented, false);
        ASSERT_TRUE(uikit::settle());
        // The share button is as high as a finger is wide, whatever its title needs.
        if (auto header = screen->tableView()->tableHeaderView()) {
            EXPECT_GE(header->frame().height(), 44);
        }
        auto findings = uikit::UIScreenDriver().audit();
        EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);
        root->dismiss(false);
        ASSERT_TRUE(uikit::settle());
    }
}

TEST_F(DebugMenuScreenTest, TheOptOutSwitchOptsOutAndBack) {
    root->present(menu, false);
    ASSERT_TRUE(uikit::settle());
    auto optOut = std::dynamic_pointer_cast<SwitchCell>(menu->tableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(optOut);
    optOut->switcher()->setOn(true);
    optOut->switcher()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    EXPECT_TRUE(TervoNative::isOptedOut());
    optOut->switcher()->setOn(false);
    optOut->switcher()->sendActionsForControlEvents(uikit::UIControlEventValueChanged);
    EXPECT_FALSE(TervoNative::isOptedOut());
    EXPECT_FALSE(TervoNative::sharedInstance()->sdk()) << "opting back in starts nothing";
}

}  // namespace
