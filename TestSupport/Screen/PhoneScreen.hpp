#pragma once
// The phone every screen test starts on: the manual clock, a 390 × 844 screen
// at scale 3 and a key window of its size, settled; the screen audit of what
// the window shows. A test with a fixture of its own holds a PhoneScreen and
// starts it in its SetUp; one without derives from PhoneScreenTest.
// Main thread only.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace quelmo::test {

class PhoneScreen {
public:
    struct Options {
        /// The key window's root controller; none leaves the window bare.
        std::shared_ptr<uikit::UIViewController> root;
        /// Runs on the window before it is made key and visible.
        std::function<void(uikit::UIWindow&)> prepareWindow;
    };

    /// Installs the manual clock and the phone screen only, for tests that make their windows
    /// themselves, one for each screen they show.
    void prepare();
    /// Prepares the phone, makes the key window and settles; false when the interface does not
    /// come to rest.
    [[nodiscard]] bool start(Options options);
    [[nodiscard]] bool start() { return start(Options{}); }

    foundation::ManualClock& clock() const { return *clock_; }
    const std::shared_ptr<uikit::UIWindow>& window() const { return window_; }

    /// Runs the main run loop until the interface is at rest; false when it is not within the limit.
    [[nodiscard]] bool settle() const;
    /// The screen audit of the key window (uikit::describeScreenAuditFindings words it for a message).
    std::vector<uikit::UIScreenAuditFinding> audit(const uikit::UIScreenAuditOptions& options = {}) const;

private:
    foundation::ManualClock* clock_ = nullptr;
    std::shared_ptr<uikit::UIWindow> window_;
};

/// A test on the phone screen: set up before the test body, settled after it.
class PhoneScreenTest : public ::testing::Test {
protected:
    void SetUp() override { startPhone(PhoneScreen::Options()); }
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    /// Starts the phone with `options` and fills `clock` and `window`; for a fixture's SetUp.
    void startPhone(PhoneScreen::Options options) {
        ASSERT_TRUE(phone.start(std::move(options)));
        clock = &phone.clock();
        window = phone.window();
    }

    PhoneScreen phone;
    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
};

}  // namespace quelmo::test
