/*
 * Forwards a request to the shared session, filling in missing header fields on a copy first, so
 * the caller's request is never altered.
 */
#include "Modules/QMServices/Sources/QMServices/API/URLDataLoading.hpp"

#include <utility>

namespace qmservices {

URLSessionDataLoading::URLSessionDataLoading(std::shared_ptr<foundation::URLSession> session,
                                             RequestHeaders requestHeaders)
    : session_(std::move(session)), requestHeaders_(std::move(requestHeaders)) {}

void URLSessionDataLoading::data(const foundation::URLRequest& request, std::stop_token token,
                                 foundation::Completion<groundwork::DataAndResponse> completion) const {
    // An empty provider must be caught here, because calling an empty std::function throws.
    if (!requestHeaders_) return groundwork::data(session_, request, std::move(token), std::move(completion));
    foundation::URLRequest withHeaders = request;
    for (auto& [field, value] : requestHeaders_()) {
        // The map is a temporary owned by this loop, so its values can be moved out.
        if (!withHeaders.valueForHTTPHeaderField(field)) withHeaders.setValue(std::move(value), field);
    }
    groundwork::data(session_, withHeaders, std::move(token), std::move(completion));
}

}  // namespace qmservices
