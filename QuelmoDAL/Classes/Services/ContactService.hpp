#pragma once
// Sending contact inquiries to the REST API: one POST per payload, all at
// once; the answers are gathered here (not by the session's array load) so the
// caller learns which listings were contacted. The completion runs once on a
// global background queue, never on the main queue. Inquiry bodies hold
// personal data: nothing here logs them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTInterestedFormData.hpp"

namespace quelmodal {

struct ContactServiceResponse {
    struct Details {
        std::int64_t createdAt = 0;
        std::string id;
        std::string message;

        static constexpr auto codingFields() {
            using foundation::field;
            return std::tuple{field("createdAt", &Details::createdAt), field("id", &Details::id),
                              field("message", &Details::message)};
        }
    };
    Details contactRequest;

    static constexpr auto codingFields() {
        return std::tuple{foundation::field("contactRequest", &ContactServiceResponse::contactRequest)};
    }
};

/// Adopts the mapper shape of the REST clients; the contact client never calls it.
class ContactDataMapper {
public:
    using JSONResponseType = std::map<std::string, std::string>;
    using EntityType = ContactServiceResponse;
    foundation::Result<std::vector<ContactServiceResponse>> convert(const std::optional<JSONResponseType>&,
                                                                    const std::optional<foundation::URL>&) const {
        return std::vector<ContactServiceResponse>{};
    }
};

/// What a send that reached the service tells.
struct ContactInquiriesSent {
    /// The created contact requests, by creation time (equal times in order of arrival).
    std::vector<std::string> ids;
    /// The listing ids whose inquiry was created, in the order of `ids`.
    std::vector<std::string> listingIds;
};

class ContactService {
public:
    using DataMapperType = ContactDataMapper;
    using Completion = foundation::UniqueFunction<void(foundation::Result<ContactInquiriesSent>)>;

    ContactService(ContactDataMapper mapper, std::shared_ptr<qmnetwork::QMSession> session)
        : session_(std::move(session)), mapper_(mapper) {}

    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }
    const ContactDataMapper& mapper() const { return mapper_; }

    /// Succeeds when at least one inquiry was created (no payloads: nothing sent, empty);
    /// fails with the error that arrived last when every request failed. The service may be
    /// released right after the call.
    void sendContactInquiries(const std::vector<InterestedFormDataPayload>& contactFormsData,
                              Completion completion) const;

private:
    std::shared_ptr<qmnetwork::QMSession> session_;
    ContactDataMapper mapper_;
};

}  // namespace quelmodal
