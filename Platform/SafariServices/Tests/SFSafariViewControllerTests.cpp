/*
 * Presents the in-app browser from a plain root controller on a test phone screen and lets the
 * interface settle after each step before checking it. A recording delegate turns callbacks into
 * strings, so one comparison covers both their order and the presentation state. Closing by method
 * call and closing by the bar's button are expected to leave the same log. A death test covers an
 * address the browser refuses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/SafariServices/SFSafariViewController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using safariservices::SFSafariViewController;
using safariservices::SFSafariViewControllerRecord;

// The finish entry notes whether the browser still had a presenter at the time of the call, which
// is how the tests see that dismissal came first.
class RecordingBrowserDelegate : public safariservices::SFSafariViewControllerDelegate {
public:
    void safariViewControllerDidFinish(SFSafariViewController& controller) override {
        log.push_back(std::string("finish ") + (controller.presentingViewController() ? "presented" : "dismissed"));
    }
    void safariViewControllerDidCompleteInitialLoad(SFSafariViewController&, bool loaded) override {
        log.push_back(loaded ? "loaded" : "not loaded");
    }
    std::vector<std::string> log;
};

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::PhoneScreen::Options options;
        // root_ is a member initialised with the fixture, so it exists before the window is
        // prepared here.
        options.prepareWindow = [this](uikit::UIWindow& window) { window.setRootViewController(root_); };
        ASSERT_TRUE(phone_.start(std::move(options)));
        window_ = phone_.window();
    }
    // Pending interface work is drained while the window and root controller still exist.
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    quelmo::test::PhoneScreen phone_;
    std::shared_ptr<uikit::UIWindow> window_;
    std::shared_ptr<uikit::UIViewController> root_ = std::make_shared<uikit::UIViewController>();
};

TEST_F(BrowserTest, RecordsWhatItShowedAndTellsTheDelegateWhenTheUserIsDone) {
    auto browser =
        SFSafariViewController::create(quelmo::test::url("https://localhost/web/en/listing/3000000001"), {true, false});
    // The browser keeps its delegate weakly, so this local variable is what keeps it alive until
    // the log is read.
    auto delegate = std::make_shared<RecordingBrowserDelegate>();
    browser->setDelegate(delegate);
    // The record is shared by the whole process, so this holds only if no browser has appeared in
    // it earlier.
    EXPECT_TRUE(SFSafariViewControllerRecord::shared().shownURLs().empty());

    root_->present(browser, true);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(root_->presentedViewController(), browser);
    // One presentation counts as one appearance, hence exactly one entry.
    ASSERT_EQ(SFSafariViewControllerRecord::shared().shownURLs().size(), 1U);
    EXPECT_EQ(SFSafariViewControllerRecord::shared().shownURLs()[0].absoluteString(),
              "https://localhost/web/en/listing/3000000001");
    EXPECT_TRUE(browser->configuration().entersReaderIfAvailable);

    browser->userDidTapDone();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"loaded", "finish dismissed"}));
}

// A person sees the page's host in the bar with the way back, and its address in place of the page.
TEST_F(BrowserTest, ShowsItsHostAndAddressWithADismissButtonThatClosesIt) {
    const auto address = "https://www.quelmo.test/fr/d/3000000005?reportFraud=true&in-app-qm=ios";
    auto browser = SFSafariViewController::create(quelmo::test::url(address));
    auto delegate = std::make_shared<RecordingBrowserDelegate>();
    browser->setDelegate(delegate);
    root_->present(browser, true);
    ASSERT_TRUE(uikit::settle());
    uikit::UIScreenDriver driver(window_);
    EXPECT_TRUE(driver.elementWithLabel("www.quelmo.test"));
    EXPECT_TRUE(driver.elementWithLabel(address));
    const auto findings = phone_.audit();
    EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);

    // The style was left at its default, so the button to tap is labelled "Done".
    ASSERT_TRUE(driver.tapLabel("Done"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"loaded", "finish dismissed"}));
}

// EXPECT_DEATH runs the call in a child process and matches its error output, so the fatal error
// does not end the test run.
TEST(BrowserDeathTest, OnlyWebAddressesCanBeShown) {
    EXPECT_DEATH(SFSafariViewController::create(quelmo::test::url("mailto:support@localhost")),
                 "shows only http and https addresses");
}

}  // namespace
