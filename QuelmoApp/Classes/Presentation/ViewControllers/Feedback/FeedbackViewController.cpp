#include "QuelmoApp/Classes/Presentation/ViewControllers/Feedback/FeedbackViewController.hpp"

#include "Platform/Foundation/Bundle.hpp"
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
#include "QuelmoApp/Generated/MenuSettings.hpp"

namespace quelmoapp {

std::string_view feedbackSupportAddress() { return generated::supportMailAddress; }

uikit::UIViewControllerPtr FeedbackViewController::instance() {
    foundation::dispatchPreconditionOnMain("FeedbackViewController::instance");
    return std::make_shared<FeedbackViewController>();
}

std::string FeedbackViewController::defaultFeedbackMessage() {
    const auto token = DeviceTokenStore(foundation::UserDefaults::standardUserDefaults()).deviceToken();
    return "\n\n\nDevicetype: " + qmcore::machineName() +                                                //
           ",\nApp Version: " + shortVersionString(*foundation::Bundle::mainBundle()).value_or("") +     //
           ",\niOS Version: " + foundation::ProcessInfo::processInfo().operatingSystemVersionString() +  //
           ",\nDevice Token (APNS): " + token.value_or("-");
}

void FeedbackViewController::prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) {
    std::shared_ptr<uikit::UIViewController> presenter = parameters ? parameters->presenter() : nullptr;
    if (!presenter) {
        if (auto window = uikit::UIWindow::keyWindow()) presenter = window->rootViewController();
    }
    configureWith(presenter, parameters ? parameters->integerData() : 0,
                  parameters ? parameters->stringData() : std::nullopt);
}

void FeedbackViewController::configureWith(const std::shared_ptr<uikit::UIViewController>& presenter,
                                           long openFeedbackFormSource,
                                           const std::optional<std::string>& feedbackBodyMessage) {
    foundation::dispatchPreconditionOnMain("FeedbackViewController::configureWith");
    presenter_ = presenter;
    setMailComposeDelegate(std::static_pointer_cast<FeedbackViewController>(sharedController()));
    setToRecipients({std::string(feedbackSupportAddress())});
    auto body = feedbackBodyMessage.value_or("") + defaultFeedbackMessage();

    // The answer keeps the composer: nothing else holds it until it presents itself.
    auto self = std::static_pointer_cast<FeedbackViewController>(sharedController());
    installationidentity::Installations::installations().installationID(
        [self, body = std::move(body), openFeedbackFormSource](foundation::Result<std::string> answer) mutable {
            std::optional<std::string> identifier;
            if (answer && !answer.value().empty()) identifier = answer.value();
            dispatchAsyncOnMainThread([self = std::move(self), body = std::move(body), openFeedbackFormSource,
                                       identifier = std::move(identifier)]() mutable {
                self->finishConfiguration(std::move(body), openFeedbackFormSource, identifier);
            });
        });
}

void FeedbackViewController::finishConfiguration(std::string body, long openFeedbackFormSource,
                                                 const std::optional<std::string>& installationIdentifier) {
    if (installationIdentifier) {
        body += "\n" + std::string(kInstallationIdentifierLabel) + ": " + *installationIdentifier;
    }
    setMessageBody(std::move(body), false);
    setSubject(foundation::NSLocalizedString(openFeedbackFormSource == kOpenFeedbackFormSourceAppRating
                                                 ? "feedback.mail.appRating.subject"
                                                 : "feedback.mail.menu.subject"));
    if (auto delegate = viewControllerDelegate()) delegate->didConfigureViewController(*this);
}

void FeedbackViewController::present() {
    foundation::dispatchPreconditionOnMain("FeedbackViewController::present");
    if (auto presenting = presenter()) presenting->present(sharedController(), true);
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
                                                               uikit::UIAlertActionStyle::defaultStyle, nullptr));
        if (auto top = qmuiviewcontrollers::QMUIAlerts::topViewController()) top->present(alert, true);
    };
    if (auto presenting = presenter()) {
        presenting->dismiss(true, std::move(showOutcome));
    } else {
        // Without its presenter the composer is dismissed from where it is shown.
        if (auto presenting = presentingViewController()) {
            presenting->dismiss(true, std::move(showOutcome));
        } else {
            showOutcome();
        }
    }
}

namespace {

// Presents each composer once it has configured itself.
class FeedbackMailPresenter final : public FeedbackViewControllerDelegate {
public:
    void didConfigureViewController(FeedbackViewController& controller) override { controller.present(); }
};

}  // namespace

void openFeedbackMail(const QMAViewControlerInstantiableParametersPtr& parameters) {
    foundation::dispatchPreconditionOnMain("openFeedbackMail");
    static const auto* const presenter =
        new std::shared_ptr<FeedbackMailPresenter>(std::make_shared<FeedbackMailPresenter>());
    auto composer = std::static_pointer_cast<FeedbackViewController>(FeedbackViewController::instance());
    composer->setViewControllerDelegate(*presenter);
    composer->prepareForUse(parameters);
}

}  // namespace quelmoapp
