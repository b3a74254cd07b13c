#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKitHost/Tests/UIHostTestWindow.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"

namespace {

/// A button that counts the taps it takes.
class CountingTarget : public foundation::NSObject {
public:
    void tapped() { ++taps; }
    int taps = 0;
};

/// Keeps the popover a popover on the phone, as coach marks do.
class StaysAPopover : public uikit::UIPopoverPresentationControllerDelegate {
public:
    uikit::UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        uikit::UIPresentationController&, const uikit::UITraitCollection&) override {
        return uikit::UIModalPresentationStyle::none;
    }
    bool implementsAdaptivePresentationStyle() const override { return true; }
};

class UIHostTapOutside : public uikithost::test::HostWindowTest {
protected:
    std::shared_ptr<uikit::UIApplication> application = uikit::UIApplication::create();
    std::ostringstream out;
};

TEST_F(UIHostTapOutside, DismissesThePopoverByItsBackdropAndLeavesItsContentUntouched) {
    auto root = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(root);
    ASSERT_TRUE(uikit::settle());
    // A wide popover just under a source at the top: its content covers the middle of the top edge,
    // the first place tried beside it.
    auto source = uikit::UIView::create({175, 0, 40, 20});
    root->view()->addSubview(source);
    auto popover = std::make_shared<uikit::UIViewController>();
    popover->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
    popover->setPreferredContentSize({370, 300});
    popover->popoverPresentationController()->setSourceView(source);
    auto delegate = std::make_shared<StaysAPopover>();
    popover->popoverPresentationController()->setDelegate(delegate);
    auto target = std::make_shared<CountingTarget>();
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    button->setTitle("Inside", uikit::UIControlStateNormal);
    button->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    button->setFrame(popover->view()->bounds());
    button->addTarget(target, uikit::selector<&CountingTarget::tapped>("tapped"), uikit::UIControlEventTouchUpInside);
    popover->view()->addSubview(button);
    root->present(popover, false);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(popover->presentationController()->presentationStyle(), uikit::UIModalPresentationStyle::popover);
    const auto content = popover->view()->convertRectToView(popover->view()->bounds(), nullptr);
    ASSERT_TRUE(content.contains({195, 844 * 0.06})) << "the content lies where the first try would tap";

    uikithost::UIHostSession session({}, application, out);
    session.start();
    EXPECT_EQ(session.execute("tap-outside"), uikithost::UIHostCommandStatus::ok) << out.str();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr) << out.str();
    EXPECT_EQ(target->taps, 0);

    out.str("");
    session.execute("tap-outside");
    EXPECT_NE(out.str().find("error: nothing shows over the screen"), std::string::npos) << out.str();
}

}  // namespace
