#include "Platform/MessageUI/MFMailComposeViewController.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"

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
    if (!error) error = foundation::NSError::withDescription(std::string(MFMailComposeErrorDomain), 1, "The mail could not be sent.");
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
