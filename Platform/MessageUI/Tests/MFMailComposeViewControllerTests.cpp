#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/MessageUI/MFMailComposeViewController.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using messageui::MFMailComposeResult;
using messageui::MFMailComposeViewController;
using messageui::MFMailSystem;

class RecordingMailDelegate : public messageui::MFMailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinish(MFMailComposeViewController&, MFMailComposeResult result,
                                        const foundation::ErrorPtr& error) override {
        results.push_back(rawValue(result));
        errors.push_back(error);
    }
    std::vector<long> results;
    std::vector<foundation::ErrorPtr> errors;
};

std::shared_ptr<MFMailComposeViewController> feedbackComposer(const std::shared_ptr<RecordingMailDelegate>& delegate) {
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setMailComposeDelegate(delegate);
    composer->setToRecipients({"support@localhost"});
    composer->setSubject("Feedback");
    composer->setMessageBody("\n\n\nDevicetype: x86_64", false);
    composer->addAttachmentData(foundation::Data({0x7B, 0x7D}), "application/json", "state.json");
    return composer;
}

TEST(MailComposer, ASentMailIsRecordedWithEverythingTheComposerHeld) {
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
    auto delegate = std::make_shared<RecordingMailDelegate>();
    auto composer = feedbackComposer(delegate);
    composer->userDidSend();

    EXPECT_EQ(delegate->results, std::vector<long>{2});
    EXPECT_EQ(delegate->errors[0], nullptr);
    ASSERT_EQ(MFMailSystem::shared().sentMails().size(), 1U);
    const auto& mail = MFMailSystem::shared().sentMails()[0];
    EXPECT_EQ(mail.toRecipients, std::vector<std::string>{"support@localhost"});
    EXPECT_EQ(mail.subject, "Feedback");
    EXPECT_EQ(mail.body, "\n\n\nDevicetype: x86_64");
    EXPECT_FALSE(mail.bodyIsHTML);
    ASSERT_EQ(mail.attachments.size(), 1U);
    EXPECT_EQ(mail.attachments[0].fileName, "state.json");
}

TEST(MailComposer, CancelSaveAndFailureReachTheDelegateAndSendNothing) {
    auto delegate = std::make_shared<RecordingMailDelegate>();
    feedbackComposer(delegate)->userDidCancel();
    feedbackComposer(delegate)->userDidSaveDraft();
    feedbackComposer(delegate)->userDidFailToSend(nullptr);
    EXPECT_EQ(delegate->results, (std::vector<long>{0, 1, 3}));
    ASSERT_NE(delegate->errors[2], nullptr);
    EXPECT_EQ(delegate->errors[2]->domain(), messageui::MFMailComposeErrorDomain);
    EXPECT_TRUE(MFMailSystem::shared().sentMails().empty());

    MFMailSystem::shared().setCanSendMail(false);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
}

TEST(MailComposerDeathTest, AComposerFinishesOnce) {
    auto delegate = std::make_shared<RecordingMailDelegate>();
    auto composer = feedbackComposer(delegate);
    composer->userDidCancel();
    EXPECT_DEATH(composer->userDidSend(), "finished already");
}

}  // namespace

namespace {

TEST(MailComposer, ItsViewShowsTheMessageAndItsBarButtonsEndItAsTheUserDoes) {
    quelmo::test::useManualClock();
    auto window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
    auto root = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<RecordingMailDelegate>();
    auto composer = feedbackComposer(delegate);
    root->present(composer, false);
    ASSERT_TRUE(uikit::settle());

    std::vector<std::string> texts;
    std::shared_ptr<uikit::UIButton> cancel;
    for (const auto& view : composer->view()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(view)) texts.push_back(label->text().value_or(""));
        auto button = std::dynamic_pointer_cast<uikit::UIButton>(view);
        if (button && button->titleForState(uikit::UIControlStateNormal) == "Cancel") cancel = button;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"To: support@localhost", "Feedback", "\n\n\nDevicetype: x86_64"}));
    ASSERT_TRUE(cancel);
    EXPECT_GT(cancel->frame().origin.y, 0) << "the bar sits below the status bar";

    uikit::UIEventDriver(window).tap(cancel);
    EXPECT_EQ(delegate->results, std::vector<long>{rawValue(MFMailComposeResult::cancelled)});
    uikit::UIEventDriver(window).tap(cancel);
    EXPECT_EQ(delegate->results.size(), 1u) << "a finished composer ignores its buttons";
}

}  // namespace
