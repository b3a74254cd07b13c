#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"

#include <utility>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/InstallationIdentity/Installations.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Core/Push/DeviceTokenStore.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Generated/FeedbackSettings.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr FeedbackViewController::instance() {
    foundation::dispatchPreconditionOnMain("FeedbackViewController.instance");
    return std::make_shared<FeedbackViewController>();
}

std::string FeedbackViewController::defaultFeedbackMessage() {
    const auto token = DeviceTokenStore(foundation::UserDefaults::standardUserDefaults()).deviceToken();
    return "\n\n\nDevicetype: " + qmcore::machineName() +
           ",\nApp Version: " + shortVersionString(*foundation::Bundle::mainBundle()).value_or("") +
           ",\niOS Version: " + foundation::ProcessInfo::processInfo().operatingSystemVersionString() +
           ",\nDevice Token (APNS): " + token.value_or("-");
}

std::string FeedbackViewController::installationIdentifierLine(const std::string& identifier) {
    return "\nInstallation ID: " + identifier;
}

std::string FeedbackViewController::subjectForSource(long openFeedbackFormSource) {
    return foundation::NSLocalizedString(openFeedbackFormSource == kOpenFeedbackFormSourceAppRating
                                             ? "feedback.mail.appRating.subject"
                                             : "feedback.mail.menu.subject");
}

void FeedbackViewController::prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) {
    std::shared_ptr<uikit::UIViewController> presenter = parameters ? parameters->presenter() : nullptr;
    if (!presenter) {
        if (auto window = uikit::UIWindow::keyWindow()) presenter = window->rootViewController();
    }
    configureWith(presenter, parameters ? parameters->integerData() : kOpenFeedbackFormSourceMenu,
                  parameters ? parameters->stringData() : std::nullopt);
}

void FeedbackViewController::configureWith(const std::shared_ptr<uikit::UIViewController>& presenter,
                                           long openFeedbackFormSource,
                                           const std::optional<std::string>& feedbackBodyMessage) {
    foundation::dispatchPreconditionOnMain("FeedbackViewController.configureWith");
    presenter_ = presenter;
    setMailComposeDelegate(uikit::weakAs<messageui::MFMailComposeViewControllerDelegate>(*this));
    setToRecipients({std::string(generated::supportMailAddress)});
    auto body = feedbackBodyMessage.value_or("") + defaultFeedbackMessage();
    // The answer keeps the composer: until it presents itself nothing else may hold it.
    auto self = std::static_pointer_cast<FeedbackViewController>(sharedController());
    installationidentity::Installations::installations().installationID(
        [self, openFeedbackFormSource, body = std::move(body)](foundation::Result<std::string> identifier) mutable {
            // The answer comes on a background queue; the mail is finished on the main thread.
            foundation::DispatchQueue::main()->async([self = std::move(self), openFeedbackFormSource,
                                                      body = std::move(body),
                                                      identifier = std::move(identifier)]() mutable {
                self->didReceiveInstallationIdentifier(openFeedbackFormSource, std::move(body), identifier);
            });
        });
}

void FeedbackViewController::didReceiveInstallationIdentifier(long source, std::string body,
                                                              const foundation::Result<std::string>& identifier) {
    // Without an identifier the mail still goes, without its line.
    if (identifier.ok() && !identifier.value().empty()) body += installationIdentifierLine(identifier.value());
    setMessageBody(std::move(body), false);
    setSubject(subjectForSource(source));
    if (auto delegate = viewControllerDelegate()) delegate->didConfigureViewController(*this);
}

void FeedbackViewController::present() {
    if (auto presenter = presenter_.lock()) presenter->present(sharedController(), true);
}

void FeedbackViewController::mailComposeControllerDidFinish(messageui::MFMailComposeViewController&,
                                                            messageui::MFMailComposeResult result,
                                                            const foundation::ErrorPtr&) {
    const bool sent = result == messageui::MFMailComposeResult::sent;
    auto showOutcome = [sent] {
        auto alert = uikit::UIAlertController::alertControllerWithTitle(
            foundation::NSLocalizedString("feedback.alert.default.title"),
            foundation::NSLocalizedString(sent ? "feedback.alert.sent.success" : "feedback.alert.sent.failed"),
            uikit::UIAlertControllerStyle::alert);
        alert->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.ok"),
                                                               uikit::UIAlertActionStyle::defaultStyle));
        if (auto top = qmuiviewcontrollers::QMUIAlerts::topViewController()) top->present(alert, true);
    };
    auto presenter = presenter_.lock();
    if (!presenter) {
        // Whoever showed the composer is gone: the composer dismisses itself so the outcome still shows.
        dismiss(true, std::move(showOutcome));
        return;
    }
    presenter->dismiss(true, std::move(showOutcome));
}

}  // namespace quelmoapp
