#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/QuartzCore/CAAnimation.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace {

using namespace uikit;
using UIKeyboardLayoutGuide = uikit::test::UIKitTest;

// A screen whose foot hangs 16 points above the keyboard guide of `owner`, a view of the root at
// `ownerFrame` (the root itself when empty), with a text field to call the keyboard.
struct GuideScreen {
    std::shared_ptr<UIViewController> controller = std::make_shared<UIViewController>();
    std::shared_ptr<UIView> owner;
    std::shared_ptr<UIView> foot = UIView::create({});
    std::shared_ptr<UITextField> field = UITextField::create({16, 120, 200, 34});

    explicit GuideScreen(std::optional<CGRect> ownerFrame) {
        auto root = controller->view();
        owner = ownerFrame ? UIView::create(*ownerFrame) : root;
        if (ownerFrame) root->addSubview(owner);
        root->addSubview(field);
        foot->setTranslatesAutoresizingMaskIntoConstraints(false);
        owner->addSubview(foot);
        const auto& guide = owner->keyboardLayoutGuide();
        NSLayoutConstraint::activateConstraints({
            foot->leadingAnchor().constraintEqualTo(owner->leadingAnchor()),
            foot->trailingAnchor().constraintEqualTo(owner->trailingAnchor()),
            foot->heightAnchor().constraintEqualToConstant(44),
            foot->bottomAnchor().constraintEqualTo(guide->topAnchor(), -16),
        });
    }
};

TEST_F(UIKeyboardLayoutGuide, ItsTopRestsOnTheSafeAreasBottomAndFollowsTheKeyboardInTheViewsCoordinates) {
    const CGFloat keyboardTop = 844 - UIKeyboardHeight;
    struct Case {
        std::string what;
        std::optional<CGRect> ownerFrame;
        CGFloat restingTop;  // in the owner's coordinates
        CGFloat keyboardUpTop;
    };
    const Case cases[] = {
        // The root reaches the home indicator's strip: it rests on the safe area's bottom above it.
        {"the root view", std::nullopt, 844 - 34, keyboardTop},
        // A panel above the screen's bottom, no safe inset: its bottom edge, then the keyboard's top.
        {"a panel at y 100", CGRect{0, 100, 390, 500}, 500, keyboardTop - 100},
        // A panel the keyboard does not reach keeps resting on its bottom.
        {"a short panel", CGRect{0, 100, 390, 300}, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuideScreen screen(c.ownerFrame);
        window->setRootViewController(screen.controller);
        ASSERT_TRUE(settle());
        const auto& guide = screen.owner->keyboardLayoutGuide();
        EXPECT_EQ(guide->layoutFrame(), (CGRect{0, c.restingTop, screen.owner->bounds().width(),
                                                screen.owner->bounds().height() - c.restingTop}));
        EXPECT_EQ(screen.foot->frame().maxY(), c.restingTop - 16);

        ASSERT_TRUE(screen.field->becomeFirstResponder());
        ASSERT_TRUE(settle());
        EXPECT_EQ(guide->layoutFrame().minY(), c.keyboardUpTop);
        EXPECT_EQ(guide->layoutFrame().maxY(), screen.owner->bounds().height());
        EXPECT_EQ(screen.foot->frame().maxY(), c.keyboardUpTop - 16);

        ASSERT_TRUE(screen.field->resignFirstResponder());
        ASSERT_TRUE(settle());
        EXPECT_EQ(guide->layoutFrame().minY(), c.restingTop);
        EXPECT_EQ(screen.foot->frame().maxY(), c.restingTop - 16);
    }
}

TEST_F(UIKeyboardLayoutGuide, WhatHangsOnItSlidesAtTheKeyboardsDurationWhileItsObserversSeeTheLayoutItLeaves) {
    GuideScreen screen(std::nullopt);
    window->setRootViewController(screen.controller);
    ASSERT_TRUE(settle());
    const auto resting = screen.foot->frame();
    CGRect seenByObserver;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(UIKeyboardWillShowNotification), nullptr, nullptr,
        [&](const foundation::Notification&) { seenByObserver = screen.foot->frame(); });

    ASSERT_TRUE(screen.field->becomeFirstResponder());
    EXPECT_EQ(seenByObserver, resting);
    // The model is where the keyboard goes at once; the foot's layer slides there.
    EXPECT_EQ(screen.foot->frame().maxY(), 844 - UIKeyboardHeight - 16);
    const auto keys = screen.foot->layer()->animationKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_DOUBLE_EQ(screen.foot->layer()->animationForKey(keys.front())->duration(), UIKitTimings::keyboard);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(screen.foot->layer()->animationKeys().empty());
    token.reset();
}

}  // namespace
