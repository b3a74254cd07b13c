#pragma once
// The feedback mail: the mail composer prefilled for the support address, with
// a subject by where the feedback was asked for, an optional opening text and
// a footer that tells support the device, the versions, the push token and the
// installation's identifier. Once the user sends or abandons the mail, an
// alert says whether it went. The navigation manager creates the composer,
// becomes its delegate, hands it its parameters and presents it when the
// composer says it is configured. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/MessageUI/MFMailComposeViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

class FeedbackViewController;

class FeedbackViewControllerDelegate {
public:
    virtual ~FeedbackViewControllerDelegate() = default;
    virtual void didConfigureViewController(FeedbackViewController& controller) = 0;
};

/// Where the feedback was asked for (the parameters' integer data).
inline constexpr long kOpenFeedbackFormSourceMenu = 0;
inline constexpr long kOpenFeedbackFormSourceAppRating = 1;

class FeedbackViewController : public messageui::MFMailComposeViewController,
                               public messageui::MFMailComposeViewControllerDelegate,
                               public QMAViewControlerInstantiable {
public:
    FeedbackViewController() = default;

    /// A new composer, not yet configured.
    static uikit::UIViewControllerPtr instance();

    std::shared_ptr<FeedbackViewControllerDelegate> viewControllerDelegate() const {
        return viewControllerDelegate_.lock();
    }
    void setViewControllerDelegate(std::weak_ptr<FeedbackViewControllerDelegate> delegate) {
        viewControllerDelegate_ = std::move(delegate);
    }
    std::shared_ptr<uikit::UIViewController> presenter() const { return presenter_.lock(); }

    /// Configures with the parameters' presenter (the key window's root controller when none is
    /// given), integer data as the source and string data as the opening text.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) override;

    /// Recipient, body and subject; the body gains the installation identifier once the
    /// identity service answers, and then the delegate hears that the mail is configured.
    void configureWith(const std::shared_ptr<uikit::UIViewController>& presenter, long openFeedbackFormSource,
                       const std::optional<std::string>& feedbackBodyMessage);
    using messageui::MFMailComposeViewController::present;
    /// The presenter presents the composer, animated.
    void present();

    /// The presenter dismisses the composer; after the dismissal an alert says whether the mail went.
    void mailComposeControllerDidFinish(messageui::MFMailComposeViewController& controller,
                                        messageui::MFMailComposeResult result,
                                        const foundation::ErrorPtr& error) override;

    /// The footer: three line feeds, then the device type, the application and system versions
    /// and the push token ("-" without one), each on its own line, comma-separated.
    static std::string defaultFeedbackMessage();
    /// The line that follows the footer when the installation's identifier is known.
    static std::string installationIdentifierLine(const std::string& identifier);
    /// The localised subject for a source: the app-rating subject for 1, the menu's otherwise.
    static std::string subjectForSource(long openFeedbackFormSource);

private:
    void didReceiveInstallationIdentifier(long source, std::string body,
                                          const foundation::Result<std::string>& identifier);

    std::weak_ptr<FeedbackViewControllerDelegate> viewControllerDelegate_;
    std::weak_ptr<uikit::UIViewController> presenter_;
};

}  // namespace quelmoapp
