#pragma once
// Sends the inquiry records of one contact form as one batch and reports
// either every inquiry id (by creation time) or one error, on the main queue.
// The batch succeeds only when every record was delivered.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTInterestedFormData.hpp"
#include "QuelmoDAL/Classes/Services/ContactService.hpp"

namespace quelmoapp {

/// The error of a batch of which some inquiries were not created.
inline constexpr std::string_view ContactFormSenderErrorDomain = "QMAContactFormSender";

class ContactFormSender : public std::enable_shared_from_this<ContactFormSender> {
public:
    using Completion = foundation::UniqueFunction<void(std::vector<std::string> ids, foundation::ErrorPtr error)>;

    /// Over a contact service of its own on a default URL session, and the shared tracking facade.
    static std::shared_ptr<ContactFormSender> initWithInterestedForms(
        std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> interestedForms);

    ContactFormSender(std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> interestedForms,
                      std::shared_ptr<quelmodal::ContactService> contactService,
                      std::shared_ptr<QMATrackingService> trackingService);

    const std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>>& interestedForms() const {
        return interestedForms_;
    }

    /// The media-group event {"interestedForm": "interestedFormConf"} follows every answer; then
    /// the completion runs on the main queue with the ids, or with no ids and the error. The
    /// sender keeps itself alive until then.
    void sendAllFormData(Completion completion);
    void sendAllFormDataWithCompletion(Completion completion) { sendAllFormData(std::move(completion)); }

private:
    std::vector<std::shared_ptr<quelmodal::QMDTInterestedFormData>> interestedForms_;
    std::shared_ptr<quelmodal::ContactService> contactService_;
    std::shared_ptr<QMATrackingService> trackingService_;
};

}  // namespace quelmoapp
