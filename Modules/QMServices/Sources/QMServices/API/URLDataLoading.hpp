#pragma once
// What the asynchronous API loads its requests with: anything that turns a URL
// request into the body and the response. The platform URL session adopts it
// through a small adapter, which may add header fields to every request.

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "Modules/Groundwork/Sources/URLSession+Extensions.hpp"
#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"

namespace qmservices {

class URLDataLoading {
public:
    virtual ~URLDataLoading() = default;
    /// The body and the response of `request`, or why there are none; cancelled with `token`.
    virtual void data(const foundation::URLRequest& request, std::stop_token token,
                      foundation::Completion<groundwork::DataAndResponse> completion) const = 0;
};

/// The platform URL session as a URLDataLoading: loads through groundwork::data,
/// so the completion runs on the session's delegate queue.
class URLSessionDataLoading final : public URLDataLoading {
public:
    /// Header fields computed at each request, for the fields the request does not set itself.
    using RequestHeaders = std::function<std::map<std::string, std::string>()>;

    explicit URLSessionDataLoading(std::shared_ptr<foundation::URLSession> session,
                                   RequestHeaders requestHeaders = nullptr);

    const std::shared_ptr<foundation::URLSession>& session() const { return session_; }

    void data(const foundation::URLRequest& request, std::stop_token token,
              foundation::Completion<groundwork::DataAndResponse> completion) const override;

private:
    std::shared_ptr<foundation::URLSession> session_;
    RequestHeaders requestHeaders_;
};

}  // namespace qmservices
