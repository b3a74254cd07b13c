#include "Platform/MessageUI/MFMailComposeViewController.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"

namespace messageui {

MFMailSystem& MFMailSystem::shared() {
    static auto* system = new MFMailSystem();  // never destroyed
    return *system;
}

bool MFMailComposeViewController::canSendMail() {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController::canSendMail");
    return MFMailSystem::shared().canSendMail();
}

MFMailComposeViewController::MFMailComposeViewController() {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController");
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.setToRecipients");
    message_.toRecipients = std::move(recipients);
}
void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.setCcRecipients");
    message_.ccRecipients = std::move(recipients);
}
void MFMailComposeViewController::setBccRecipients(std::vector<std::string> recipients) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.setBccRecipients");
    message_.bccRecipients = std::move(recipients);
}
void MFMailComposeViewController::setSubject(std::string subject) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.setSubject");
    message_.subject = std::move(subject);
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.setMessageBody");
    message_.body = std::move(body);
    message_.bodyIsHTML = isHTML;
}

void MFMailComposeViewController::addAttachmentData(foundation::Data data, std::string mimeType, std::string fileName) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.addAttachmentData");
    message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

namespace {

std::string joinedRecipients(const std::vector<std::string>& recipients) {
    std::string text;
    for (const auto& recipient : recipients) text += (text.empty() ? "" : ", ") + recipient;
    return text;
}

std::shared_ptr<uikit::UILabel> composerLabel(uikit::UIFontTextStyle style, uikit::UIColor color) {
    auto label = uikit::UILabel::create();
    label->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    label->setTextColor(color);
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

}  // namespace

// The bar under the safe area's top, then the recipients, the subject and the body, one under the other.
void MFMailComposeViewController::loadView() {
    auto root = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto self = std::static_pointer_cast<MFMailComposeViewController>(sharedController());
    auto cancel = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    cancel->setTitle(uikit::system_texts::cancel(), uikit::UIControlStateNormal);
    cancel->addTarget(self, uikit::selector<&MFMailComposeViewController::cancelTapped>("cancelTapped:"),
                      uikit::UIControlEventTouchUpInside);
    auto send = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    send->setTitle(uikit::system_texts::send(), uikit::UIControlStateNormal);
    send->addTarget(self, uikit::selector<&MFMailComposeViewController::sendTapped>("sendTapped:"),
                    uikit::UIControlEventTouchUpInside);
    auto recipients = composerLabel(uikit::UIFontTextStyle::subheadline, uikit::UIColor::secondaryLabelColor());
    auto subject = composerLabel(uikit::UIFontTextStyle::headline, uikit::UIColor::labelColor());
    auto body = composerLabel(uikit::UIFontTextStyle::body, uikit::UIColor::labelColor());
    for (const uikit::UIViewPtr& view :
         std::initializer_list<uikit::UIViewPtr>{cancel, send, recipients, subject, body}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const auto& safe = root->safeAreaLayoutGuide();
    uikit::NSLayoutConstraint::activateConstraints({
        cancel->topAnchor().constraintEqualTo(safe->topAnchor(), 8),
        cancel->leadingAnchor().constraintEqualTo(safe->leadingAnchor(), 16),
        cancel->heightAnchor().constraintEqualToConstant(44),
        cancel->widthAnchor().constraintGreaterThanOrEqualToConstant(72),
        send->topAnchor().constraintEqualTo(cancel->topAnchor()),
        send->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -16),
        send->heightAnchor().constraintEqualToConstant(44),
        send->widthAnchor().constraintGreaterThanOrEqualToConstant(72),
        recipients->topAnchor().constraintEqualTo(cancel->bottomAnchor(), 12),
        recipients->leadingAnchor().constraintEqualTo(safe->leadingAnchor(), 16),
        recipients->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -16),
        subject->topAnchor().constraintEqualTo(recipients->bottomAnchor(), 8),
        subject->leadingAnchor().constraintEqualTo(recipients->leadingAnchor()),
        subject->trailingAnchor().constraintEqualTo(recipients->trailingAnchor()),
        body->topAnchor().constraintEqualTo(subject->bottomAnchor(), 16),
        body->leadingAnchor().constraintEqualTo(recipients->leadingAnchor()),
        body->trailingAnchor().constraintEqualTo(recipients->trailingAnchor()),
    });
    setView(root);
    sendButton_ = send;
    recipientsLabel_ = recipients;
    subjectLabel_ = subject;
    bodyLabel_ = body;
}

void MFMailComposeViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    showMessage();
}

void MFMailComposeViewController::showMessage() {
    if (auto label = recipientsLabel_.lock()) label->setText("To: " + joinedRecipients(message_.toRecipients));
    if (auto label = subjectLabel_.lock()) label->setText(message_.subject);
    if (auto label = bodyLabel_.lock()) label->setText(message_.body);
    if (auto send = sendButton_.lock()) {
        send->setEnabled(!message_.toRecipients.empty() || !message_.ccRecipients.empty() ||
                         !message_.bccRecipients.empty());
    }
}

void MFMailComposeViewController::cancelTapped(uikit::UIButton*) {
    if (!finished_) userDidCancel();
}

void MFMailComposeViewController::sendTapped(uikit::UIButton*) {
    if (!finished_) userDidSend();
}

void MFMailComposeViewController::userDidSend() {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.userDidSend");
    if (message_.toRecipients.empty() && message_.ccRecipients.empty() && message_.bccRecipients.empty()) {
        // The send button stays disabled without a recipient.
        foundation::fatalError("MFMailComposeViewController: a mail without recipients cannot be sent");
    }
    MFMailSystem::shared().sent_.push_back(message_);
    finish(MFMailComposeResult::sent, nullptr);
}

void MFMailComposeViewController::userDidSaveDraft() {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.userDidSaveDraft");
    finish(MFMailComposeResult::saved, nullptr);
}
void MFMailComposeViewController::userDidCancel() {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.userDidCancel");
    finish(MFMailComposeResult::cancelled, nullptr);
}

void MFMailComposeViewController::userDidFailToSend(foundation::ErrorPtr error) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController.userDidFailToSend");
    if (!error)
        error = foundation::NSError::withDescription(std::string(MFMailComposeErrorDomain), 1,
                                                     "The mail could not be sent.");
    finish(MFMailComposeResult::failed, error);
}

// The composer ends once; a second action on it is a programming error of the driver.
void MFMailComposeViewController::finish(MFMailComposeResult result, const foundation::ErrorPtr& error) {
    foundation::dispatchPreconditionOnMain("MFMailComposeViewController");
    if (finished_) foundation::fatalError("MFMailComposeViewController: the composer has finished already");
    finished_ = true;
    if (auto delegate = mailComposeDelegate()) delegate->mailComposeControllerDidFinish(*this, result, error);
}

}  // namespace messageui
