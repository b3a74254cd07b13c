#pragma once
// The mail composer. No mail leaves this machine: the device's mail setting
// (MFMailSystem) says whether mail can be sent, and what the user does in the
// composer (send, save a draft, cancel, or a failed send) comes from the
// driver calls at the end, which report the result to the mail-compose
// delegate; a sent mail goes into the record of sent mails. Its view shows the
// message as the user would check it (recipients, subject, body) under a bar
// with the Cancel and Send buttons, which end the composer as the driver calls
// do. The composer does not dismiss itself: its delegate does. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace messageui {

inline constexpr std::string_view MFMailComposeErrorDomain = "MFMailComposeErrorDomain";

enum class MFMailComposeResult : long { cancelled = 0, saved = 1, sent = 2, failed = 3 };
constexpr long rawValue(MFMailComposeResult result) { return static_cast<long>(result); }

struct MFMailAttachment {
    foundation::Data data;
    std::string mimeType;
    std::string fileName;
};

/// A message as the composer holds it.
struct MFMailMessage {
    std::vector<std::string> toRecipients;
    std::vector<std::string> ccRecipients;
    std::vector<std::string> bccRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MFMailAttachment> attachments;
};

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(MFMailComposeViewController& controller, MFMailComposeResult result,
                                                const foundation::ErrorPtr& error) = 0;
};

class MFMailComposeViewController : public uikit::UIViewController {
public:
    /// Whether the device has a mail account set up.
    static bool canSendMail();

    MFMailComposeViewController();

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
    void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void setToRecipients(std::vector<std::string> recipients);
    void setCcRecipients(std::vector<std::string> recipients);
    void setBccRecipients(std::vector<std::string> recipients);
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(foundation::Data data, std::string mimeType, std::string fileName);
    /// What the composer holds now.
    const MFMailMessage& message() const { return message_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // What the user does.
    /// Sends the mail (into the record of sent mails) and reports "sent".
    void userDidSend();
    void userDidSaveDraft();
    void userDidCancel();
    /// Sending fails: "failed" with `error`.
    void userDidFailToSend(foundation::ErrorPtr error);

    /// The bar's buttons: cancel, and send (disabled without a recipient).
    void cancelTapped(uikit::UIButton* sender);
    void sendTapped(uikit::UIButton* sender);

private:
    void finish(MFMailComposeResult result, const foundation::ErrorPtr& error);
    void showMessage();
    std::weak_ptr<uikit::UIButton> sendButton_;
    std::weak_ptr<uikit::UILabel> recipientsLabel_, subjectLabel_, bodyLabel_;
    std::weak_ptr<MFMailComposeViewControllerDelegate> delegate_;
    MFMailMessage message_;
    bool finished_ = false;
};

/// The device's mail: whether an account is set up, and what was sent.
class MFMailSystem {
public:
    static MFMailSystem& shared();

    bool canSendMail() const { return canSendMail_; }
    void setCanSendMail(bool canSend) { canSendMail_ = canSend; }
    const std::vector<MFMailMessage>& sentMails() const { return sent_; }

private:
    friend class MFMailComposeViewController;
    MFMailSystem() = default;
    bool canSendMail_ = true;
    std::vector<MFMailMessage> sent_;
};

}  // namespace messageui
