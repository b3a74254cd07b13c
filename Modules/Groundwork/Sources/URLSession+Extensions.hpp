#pragma once
// Loading one URL request into its body and response, cancelled with the
// caller's stop token.

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "Platform/Foundation/URLSession.hpp"

namespace groundwork {

/// The body (possibly empty) and the response, which may or may not be an HTTP response.
using DataAndResponse = std::pair<foundation::Data, std::shared_ptr<const foundation::URLResponse>>;

/// Loads `request` on `session`. When `token` is already stopped, fails at once
/// (on the calling thread) with foundation::cancellationError() and creates no
/// data task. Otherwise one data task is created and registered before it
/// starts; a stop while it runs cancels it, and the session's cancelled error
/// is passed on. The completion runs on the session's delegate queue with body
/// and response, the session's error, or SimpleError "Unknown error" when the
/// session gave neither. The HTTP status is not looked at.
void data(const std::shared_ptr<foundation::URLSession>& session, const foundation::URLRequest& request,
          std::stop_token token, foundation::Completion<DataAndResponse> completion);

namespace detail {
/// What a data task's completion handler yields: body and response when both
/// came (an error beside them is ignored), else the error, else "Unknown error".
foundation::Result<DataAndResponse> dataTaskOutcome(std::optional<foundation::Data> data,
                                                    std::shared_ptr<const foundation::URLResponse> response,
                                                    foundation::ErrorPtr error);
}  // namespace detail

}  // namespace groundwork
