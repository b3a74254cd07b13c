#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/InstallationIdentity/Installations.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::FeedbackViewController;

/// Presents the composer as soon as it says it is configured, as the navigation manager does.
class PresentingDelegate final : public quelmoapp::FeedbackViewControllerDelegate {
public:
    int configured = 0;
    void didConfigureViewController(FeedbackViewController& controller) override {
        ++configured;
        controller.present();
    }
};

class FeedbackMail : public quelmo::test::PhoneScreenTest {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        quelmo::test::PhoneScreen::Options options;
        options.root = std::make_shared<uikit::UIViewController>();
        startPhone(std::move(options));
    }

    /// A composer configured through its parameters, presented on the window's root once ready.
    std::shared_ptr<FeedbackViewController> configuredComposer(long source, std::optional<std::string> text) {
        auto composer = std::dynamic_pointer_cast<FeedbackViewController>(FeedbackViewController::instance());
        composer->setViewControllerDelegate(delegate);
        auto parameters = std::make_shared<quelmoapp::QMAViewControlerInstantiableParameters>();
        parameters->setIntegerData(source);
        parameters->setStringData(std::move(text));
        composer->prepareForUse(parameters);
        const int before = delegate->configured;
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->configured > before; }));
        EXPECT_TRUE(phone.settle());
        return composer;
    }

    static std::string footer(const std::string& token) {
        return "\n\n\nDevicetype: " + qmcore::machineName() +
               ",\nApp Version: " + quelmoapp::shortVersionString(*foundation::Bundle::mainBundle()).value_or("") +
               ",\niOS Version: " + foundation::ProcessInfo::processInfo().operatingSystemVersionString() +
               ",\nDevice Token (APNS): " + token;
    }

    static std::string installationID() {
        std::optional<std::string> identifier;
        // The answer comes on a background queue; it is kept on the main thread, where the wait reads it.
        installationidentity::Installations::installations().installationID([&](foundation::Result<std::string> r) {
            auto answer = r.ok() ? r.value() : std::string("<failed>");
            foundation::DispatchQueue::main()->async([&identifier, answer] { identifier = answer; });
        });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return identifier.has_value(); }));
        return identifier.value_or("");
    }

    std::shared_ptr<PresentingDelegate> delegate = std::make_shared<PresentingDelegate>();
};

TEST_F(FeedbackMail, TheBodyIsTheOpeningTextThenTheFooterThenTheInstallationLine) {
    const auto identifier = installationID();
    ASSERT_EQ(identifier.size(), 22u);
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::optional<std::string> storedToken;
        std::string body;
    };
    const Case cases[] = {
        {"no opening text, no token", std::nullopt, std::nullopt, footer("-")},
        {"an opening text runs straight into the footer", "Die Karte lädt nicht.", std::nullopt,
         "Die Karte lädt nicht." + footer("-")},
        {"a stored token", std::nullopt, "00ab12", footer("00ab12")},
    };
    for (const auto& c : cases) {
        if (c.storedToken)
            defaults->setObject(foundation::Value(*c.storedToken), "deviceToken");
        else
            defaults->removeObject("deviceToken");
        auto composer = configuredComposer(quelmoapp::kOpenFeedbackFormSourceMenu, c.text);
        const auto& message = composer->message();
        EXPECT_EQ(message.body, c.body + "\nInstallation ID: " + identifier) << c.what;
        EXPECT_FALSE(message.bodyIsHTML) << c.what;
        EXPECT_EQ(message.toRecipients, std::vector<std::string>{"app-feedback@quelmo.test"}) << c.what;
        EXPECT_EQ(window->rootViewController()->presentedViewController(), composer) << c.what;
        composer->userDidSaveDraft();
        ASSERT_TRUE(phone.settle());
        auto alert = window->rootViewController()->presentedViewController();
        ASSERT_TRUE(alert) << c.what;
        alert->dismiss(false);
        ASSERT_TRUE(phone.settle());
    }
}

TEST_F(FeedbackMail, WithoutAnInstallationIdentifierTheMailStillComesWithoutItsLine) {
    // A folder where the identity service keeps its state: it cannot answer.
    std::filesystem::create_directories(foundation::Sandbox::libraryDirectory() + "/SDKs/Installation.json/x");
    foundation::UserDefaults::standardUserDefaults()->removeObject("deviceToken");
    auto composer = configuredComposer(quelmoapp::kOpenFeedbackFormSourceMenu, std::nullopt);
    EXPECT_EQ(composer->message().body, footer("-"));
    EXPECT_EQ(delegate->configured, 1);
}

TEST_F(FeedbackMail, TheSubjectSaysWhereTheFeedbackWasAskedFor) {
    struct Case {
        long source;
        const char* subjectKey;
    };
    for (const auto& c : {Case{0, "feedback.mail.menu.subject"}, Case{1, "feedback.mail.appRating.subject"},
                          Case{5, "feedback.mail.menu.subject"}}) {
        auto composer = configuredComposer(c.source, std::nullopt);
        EXPECT_EQ(composer->message().subject, foundation::NSLocalizedString(c.subjectKey)) << c.source;
        EXPECT_NE(composer->message().subject, c.subjectKey) << "the string tables have the subject";
        composer->userDidCancel();
        ASSERT_TRUE(phone.settle());
        window->rootViewController()->presentedViewController()->dismiss(false);
        ASSERT_TRUE(phone.settle());
    }
}

TEST_F(FeedbackMail, AfterTheComposerIsDismissedAnAlertSaysWhetherTheMailWent) {
    struct Case {
        const char* what;
        void (messageui::MFMailComposeViewController::*finish)();
        const char* messageKey;
    };
    const Case cases[] = {
        {"sent", &messageui::MFMailComposeViewController::userDidSend, "feedback.alert.sent.success"},
        {"cancelled", &messageui::MFMailComposeViewController::userDidCancel, "feedback.alert.sent.failed"},
        {"saved as a draft", &messageui::MFMailComposeViewController::userDidSaveDraft, "feedback.alert.sent.failed"},
    };
    for (const auto& c : cases) {
        auto composer = configuredComposer(quelmoapp::kOpenFeedbackFormSourceMenu, std::nullopt);
        ((*composer).*c.finish)();
        ASSERT_TRUE(phone.settle());
        auto root = window->rootViewController();
        auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(root->presentedViewController());
        ASSERT_TRUE(alert) << c.what << ": the composer is gone and the alert shows";
        EXPECT_EQ(alert->title(), foundation::NSLocalizedString("feedback.alert.default.title")) << c.what;
        EXPECT_EQ(alert->message(), foundation::NSLocalizedString(c.messageKey)) << c.what;
        ASSERT_EQ(alert->actions().size(), 1u) << c.what;
        EXPECT_EQ(alert->actions()[0]->title(), foundation::NSLocalizedString("button.ok")) << c.what;
        EXPECT_EQ(alert->actions()[0]->style(), uikit::UIAlertActionStyle::defaultStyle) << c.what;
        alert->dismiss(false);
        ASSERT_TRUE(phone.settle());
    }
}

}  // namespace
