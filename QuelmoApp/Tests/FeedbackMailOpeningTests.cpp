#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

// The navigation manager makes a new composer; nothing but the identity service's answer holds it
// until it has configured itself and the manager has it present itself.
TEST(FeedbackMailOpening, ANewComposerLivesUntilConfiguredAndPresentsOnTheKeyWindowsRoot) {
    quelmo::test::useManualClock();
    quelmoapptest::useApplicationMainBundle();
    auto window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
    auto root = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    ASSERT_TRUE(uikit::settle());

    quelmoapp::QMANavigationManager::shared()->switchTo<quelmoapp::FeedbackViewController>();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return root->presentedViewController() != nullptr; }));
    ASSERT_TRUE(uikit::settle());
    auto composer = std::dynamic_pointer_cast<quelmoapp::FeedbackViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().subject, foundation::NSLocalizedString("feedback.mail.menu.subject"));
    EXPECT_EQ(composer->presenter(), root);
}

}  // namespace
