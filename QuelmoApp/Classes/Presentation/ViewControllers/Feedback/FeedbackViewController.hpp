#pragma once
// The feedback mail: the system composer prefilled for a message to the support
// address, its subject by where the feedback was asked for, an optional
// opening text and a footer describing the device, the application and its
// push token, and, once the installation-identity service answers, the
// installation's identifier. It tells its delegate when it is configured (the
// navigation manager then presents it) and, after the user finishes, its
// presenter dismisses it and an alert reports whether the mail went out. Main
// thread only; the identifier's answer may arrive on any queue.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/MessageUI/MFMailComposeViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmoapp {

class FeedbackViewController;

class FeedbackViewControllerDelegate {
public:
    virtual ~FeedbackViewControllerDelegate() = default;
    virtual void didConfigureViewController(FeedbackViewController& controller) = 0;
};

/// The support address the mail goes to: a setting of the build.
std::string_view feedbackSupportAddress();

/// Where the feedback was asked for: the app-rating prompt, or anything else (the main menu passes 0).
inline constexpr long kOpenFeedbackFormSourceAppRating = 1;

class FeedbackViewController : public messageui::MFMailComposeViewController,
                               public messageui::MFMailComposeViewControllerDelegate,
                               public QMAViewControlerInstantiable {
public:
    static constexpr std::string_view kInstallationIdentifierLabel = "Installation ID";

    /// A new composer, not configured yet.
    static uikit::UIViewControllerPtr instance();

    std::shared_ptr<FeedbackViewControllerDelegate> viewControllerDelegate() const {
        return viewControllerDelegate_.lock();
    }
    void setViewControllerDelegate(std::weak_ptr<FeedbackViewControllerDelegate> delegate) {
        viewControllerDelegate_ = std::move(delegate);
    }
    std::shared_ptr<uikit::UIViewController> presenter() const { return presenter_.lock(); }

    /// The footer, read anew each time: three line feeds, the device model, the application and
    /// operating-system versions and the stored push token ("-" without one).
    static std::string defaultFeedbackMessage();

    /// Configures with the parameters' presenter (the key window's root when none), `integerData`
    /// as the source and `stringData` as the opening text.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) override;
    void configureWith(const std::shared_ptr<uikit::UIViewController>& presenter, long openFeedbackFormSource,
                       const std::optional<std::string>& feedbackBodyMessage);
    /// The presenter presents the composer, animated.
    void present();

    void mailComposeControllerDidFinish(messageui::MFMailComposeViewController& controller,
                                        messageui::MFMailComposeResult result,
                                        const foundation::ErrorPtr& error) override;

private:
    void finishConfiguration(std::string body, long openFeedbackFormSource,
                             const std::optional<std::string>& installationIdentifier);

    std::weak_ptr<FeedbackViewControllerDelegate> viewControllerDelegate_;
    std::weak_ptr<uikit::UIViewController> presenter_;
};

/// Opens the feedback mail as the navigation manager does: a new composer, configured with the
/// parameters, presenting itself once configured.
void openFeedbackMail(const QMAViewControlerInstantiableParametersPtr& parameters);

}  // namespace quelmoapp
