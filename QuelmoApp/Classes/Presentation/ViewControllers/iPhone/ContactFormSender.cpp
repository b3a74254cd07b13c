/*
 * Turns the records of a contact form into payloads, sends them in one service call and reduces
 * the answer to either a full list of ids or a single error. The factory wires up the session,
 * mapper and tracking, while the constructor takes these parts ready made. The answer handler
 * tracks first, then judges the result, then hops to the main queue for the completion.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/ContactFormSender.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/URLSession.hpp"

namespace quelmoapp {

std::shared_ptr<ContactFormSender> ContactFormSender::initWithInterestedForms(
    std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> interestedForms) {
    auto session = std::make_shared<qmnetwork::URLSessionQMSession>(
        foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()));
    return std::make_shared<ContactFormSender>(
        std::move(interestedForms),
        std::make_shared<quelmodal::ContactService>(quelmodal::ContactDataMapper{}, std::move(session)),
        QMATrackingService::sharedInstance());
}

ContactFormSender::ContactFormSender(std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> interestedForms,
                                     std::shared_ptr<quelmodal::ContactService> contactService,
                                     std::shared_ptr<QMATrackingService> trackingService)
    : interestedForms_(std::move(interestedForms)),
      contactService_(std::move(contactService)),
      trackingService_(std::move(trackingService)) {}

void ContactFormSender::sendAllFormData(Completion completion) {
    std::vector<quelmodal::InterestedFormDataPayload> payloads;
    payloads.reserve(interestedForms_.size());
    for (const auto& form : interestedForms_) payloads.push_back(form->payload());
    // The count is captured by value because the handler has no access to the payload list when
    // the answer arrives.
    const auto expected = payloads.size();
    // Capturing self keeps the sender alive during the request, and shared_from_this requires that
    // a shared_ptr already owns it. The lambda is mutable so that the move-only completion can be
    // moved on.
    contactService_->sendContactInquiries(
        payloads, [self = shared_from_this(), expected, completion = std::move(completion)](
                      foundation::Result<quelmodal::ContactInquiriesSent> answer) mutable {
            foundation::Value::Dictionary payload;
            payload.set("interestedForm", "interestedFormConf");
            if (self->trackingService_) self->trackingService_->velmarTrackingTrackEventWithTopic("event", payload);
            std::vector<std::string> ids;
            foundation::ErrorPtr error;
            // A partial answer counts as failure: with 3 records sent and 2 ids returned, 2 < 3
            // gives error code 1 and the 2 ids are dropped. An empty batch answered with no ids
            // passes, as 0 < 0 is false.
            if (!answer)
                error = answer.error();
            else if (answer.value().ids.size() < expected)
                error = foundation::NSError::withDescription(std::string(ContactFormSenderErrorDomain), 1,
                                                             "Not every inquiry of the batch was created");
            else
                ids = std::move(answer).value().ids;
            // The second lambda takes self as well, so the sender outlives the hop to the main
            // queue.
            foundation::DispatchQueue::main()->async(
                [self, ids = std::move(ids), error, completion = std::move(completion)]() mutable {
                    completion(std::move(ids), error);
                });
        });
}

}  // namespace quelmoapp
