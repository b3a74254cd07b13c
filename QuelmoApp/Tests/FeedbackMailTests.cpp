#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::FeedbackViewController;

class ConfigurationRecorder final : public quelmoapp::FeedbackViewControllerDelegate {
public:
    void didConfigureViewController(FeedbackViewController& controller) override {
        ++calls;
        onMainThread = foundation::isMainThread();
        if (presents) controller.present();
    }
    int calls = 0;
    bool onMainThread = false;
    bool presents = false;
};

class FeedbackMail : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        root = std::make_shared<uikit::UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
    }

    /// A composer configured for `source` with `opening`, once the identifier's answer has come.
    std::shared_ptr<FeedbackViewController> configured(long source, const std::optional<std::string>& opening) {
        auto composer = std::static_pointer_cast<FeedbackViewController>(FeedbackViewController::instance());
        composer->setViewControllerDelegate(recorder);
        composer->configureWith(root, source, opening);
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return recorder->calls == 1; }));
        return composer;
    }

    static std::string footer(const std::string& token) {
        return "\n\n\nDevicetype: " + qmcore::machineName() +
               ",\nApp Version: " + quelmoapp::shortVersionString(*foundation::Bundle::mainBundle()).value_or("") +
               ",\niOS Version: " + foundation::ProcessInfo::processInfo().operatingSystemVersionString() +
               ",\nDevice Token (APNS): " + token;
    }

    std::shared_ptr<ConfigurationRecorder> recorder = std::make_shared<ConfigurationRecorder>();
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root;
};

TEST_F(FeedbackMail, TheBodyIsTheOpeningTextThenTheFooterThenTheInstallationLine) {
    foundation::UserDefaults::standardUserDefaults()->set(foundation::Value(std::string("a1b2c3d4")), "deviceToken");
    EXPECT_NE(quelmoapp::shortVersionString(*foundation::Bundle::mainBundle()).value_or(""), "")
        << "the golden texts need a version to show";
    struct Case {
        const char* label;
        std::optional<std::string> opening;
        std::string expectedStart;
    };
    const Case cases[] = {
        {"no opening text", std::nullopt, footer("a1b2c3d4")},
        {"an opening text", std::string("The map is great."), "The map is great." + footer("a1b2c3d4")},
    };
    for (const auto& c : cases) {
        recorder->calls = 0;
        auto composer = configured(0, c.opening);
        const auto& body = composer->message().body;
        const std::string prefix =
            c.expectedStart + "\n" + std::string(FeedbackViewController::kInstallationIdentifierLabel) + ": ";
        ASSERT_EQ(body.substr(0, prefix.size()), prefix) << c.label;
        EXPECT_EQ(body.size(), prefix.size() + 22) << c.label << ": the identifier closes the body";
        EXPECT_FALSE(composer->message().bodyIsHTML);
        EXPECT_EQ(composer->message().toRecipients,
                  std::vector<std::string>{std::string(quelmoapp::feedbackSupportAddress())});
        EXPECT_TRUE(recorder->onMainThread) << "the identifier's answer is handed to the main thread";
    }
}

TEST_F(FeedbackMail, WithoutATokenTheFooterEndsInADashAndWithoutAnIdentifierTheLineIsLeftOut) {
    // The identity service cannot keep its state: it answers with an error.
    auto folder = sdksupport::sdkStateDirectory();
    ASSERT_TRUE(folder.ok());
    std::filesystem::create_directories(folder.value() + "/Installation.json");
    auto composer = configured(0, std::nullopt);
    EXPECT_EQ(composer->message().body, footer("-"));
    EXPECT_EQ(FeedbackViewController::defaultFeedbackMessage(), footer("-"));
}

TEST_F(FeedbackMail, TheSubjectIsTheRatingPromptsForSourceOneAndTheMenusOtherwise) {
    for (const auto& [source, key] :
         {std::pair{0L, "feedback.mail.menu.subject"}, std::pair{1L, "feedback.mail.appRating.subject"},
          std::pair{5L, "feedback.mail.menu.subject"}}) {
        recorder->calls = 0;
        auto composer = configured(source, std::nullopt);
        EXPECT_EQ(composer->message().subject, foundation::NSLocalizedString(key)) << "source " << source;
        EXPECT_NE(composer->message().subject, key) << "the subject is translated";
    }
}

TEST_F(FeedbackMail, AfterTheUserFinishesThePresenterDismissesAndAnAlertTellsTheOutcome) {
    struct Case {
        const char* label;
        void (messageui::MFMailComposeViewController::*finish)();
        const char* messageKey;
    };
    const Case cases[] = {
        {"cancel", &messageui::MFMailComposeViewController::userDidCancel, "feedback.alert.sent.failed"},
        {"save a draft", &messageui::MFMailComposeViewController::userDidSaveDraft, "feedback.alert.sent.failed"},
        {"send", &messageui::MFMailComposeViewController::userDidSend, "feedback.alert.sent.success"},
    };
    recorder->presents = true;
    for (const auto& c : cases) {
        recorder->calls = 0;
        auto composer = configured(0, std::nullopt);
        ASSERT_TRUE(uikit::settle());
        ASSERT_EQ(root->presentedViewController(), composer) << c.label << ": the configured mail presents itself";
        ((*composer).*c.finish)();
        ASSERT_TRUE(uikit::settle());
        auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(root->presentedViewController());
        ASSERT_TRUE(alert) << c.label << ": the alert follows the dismissal";
        EXPECT_EQ(alert->title(), foundation::NSLocalizedString("feedback.alert.default.title"));
        EXPECT_EQ(alert->message(), foundation::NSLocalizedString(c.messageKey)) << c.label;
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), foundation::NSLocalizedString("button.ok"));
        alert->dismiss(false);
        ASSERT_TRUE(uikit::settle());
    }
}

TEST_F(FeedbackMail, TheNavigationPathMakesAComposerForTheKeyWindowsRootWhenNoPresenterIsGiven) {
    quelmoapp::openFeedbackMail(nullptr);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return std::dynamic_pointer_cast<FeedbackViewController>(root->presentedViewController()) != nullptr; }));
    ASSERT_TRUE(uikit::settle());
    auto composer = std::dynamic_pointer_cast<FeedbackViewController>(root->presentedViewController());
    EXPECT_EQ(composer->message().subject, foundation::NSLocalizedString("feedback.mail.menu.subject"));
}

}  // namespace
