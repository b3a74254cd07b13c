/*
 * Posts each payload as its own request and folds the answers into one result. The request
 * callbacks share one gathering, which counts down under a mutex; the callback that reaches zero
 * starts the finishing step, which sorts the successes and calls the completion. One success is
 * enough for the whole send to succeed, and the errors of the other requests are then not passed
 * on.
 */
#include "QuelmoDAL/Classes/Services/ContactService.hpp"

#include <algorithm>
#include <mutex>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"

namespace quelmodal {

namespace {

// The answers of one send, in order of arrival.
struct ContactSendGathering {
    std::mutex mutex;
    std::size_t pending = 0;
    // The answer identifies only the contact request, so the listing id has to travel beside it.
    std::vector<std::pair<ContactServiceResponse, std::string>> answered;
    foundation::ErrorPtr lastError;
    ContactService::Completion completion;
};

void finishContactSend(const std::shared_ptr<ContactSendGathering>& gathering) {
    // Reads the gathering without the lock, which is valid only because it is called once nothing
    // is pending and no callback will write again.
    foundation::DispatchQueue::global()->async([gathering]() mutable {
        if (gathering->answered.empty() && gathering->lastError) {
            gathering->completion(gathering->lastError);
            return;
        }
        auto answered = std::move(gathering->answered);
        // Sorting whole pairs keeps both output lists aligned. Arrivals created at 30, 10, 10 come
        // out as 10, 10, 30, the two equal ones still in arrival order.
        std::stable_sort(answered.begin(), answered.end(), [](const auto& a, const auto& b) {
            return a.first.contactRequest.createdAt < b.first.contactRequest.createdAt;
        });
        ContactInquiriesSent sent;
        for (auto& [answer, listingId] : answered) {
            sent.ids.push_back(std::move(answer.contactRequest.id));
            sent.listingIds.push_back(std::move(listingId));
        }
        gathering->completion(std::move(sent));
    });
}

}  // namespace

void ContactService::sendContactInquiries(const std::vector<InterestedFormDataPayload>& contactFormsData,
                                          Completion completion) const {
    auto gathering = std::make_shared<ContactSendGathering>();
    gathering->completion = std::move(completion);
    // Set to the full count before the first load, so that an early answer cannot reach zero while
    // later requests are still being started.
    gathering->pending = contactFormsData.size();
    // With no payloads no callback would ever count down, so the completion is triggered from
    // here; with no error stored it receives an empty success.
    if (contactFormsData.empty()) return finishContactSend(gathering);
    const foundation::JSONEncoder encoder;
    for (const auto& payload : contactFormsData) {
        qmnetwork::HttpResource<ContactServiceResponse> resource(
            qmnetwork::HttpEndpoint::contactInquiry(), qmnetwork::HttpMethod<InterestedFormDataPayload>::post(payload),
            encoder, std::nullopt);
        session_->load<ContactServiceResponse>(
            resource, [gathering, listingId = payload.id](foundation::Result<ContactServiceResponse> answer) mutable {
                bool last = false;
                {
                    std::lock_guard lock(gathering->mutex);
                    if (answer)
                        gathering->answered.emplace_back(std::move(answer).value(), std::move(listingId));
                    else
                        gathering->lastError = answer.error();
                    // Decrement and test happen under one lock, so exactly one callback sees zero.
                    last = --gathering->pending == 0;
                }
                if (last) finishContactSend(gathering);
            });
    }
}

}  // namespace quelmodal
