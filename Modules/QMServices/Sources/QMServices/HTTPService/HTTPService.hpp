#pragma once
// A service that runs one call of the asynchronous API from start to end out
// of four injected steps: build the URL request, load it, turn the HTTP answer
// into the response value, and map a failure to the error the caller sees.

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/URLRequest.hpp"

namespace qmservices {

/// The body and the HTTP answer of a loaded request.
using HTTPDataAndResponse = std::pair<foundation::Data, std::shared_ptr<const foundation::HTTPURLResponse>>;

/// Immutable, so any number of executions may run at once. Adopts groundwork::Servicing.
template <class Req, class Resp>
class HTTPService {
public:
    using Request = Req;
    using Response = Resp;

    using URLRequestStep = std::function<foundation::Result<foundation::URLRequest>(const Request& request)>;
    using LoadDataStep = std::function<void(foundation::URLRequest request, std::stop_token token,
                                            foundation::Completion<HTTPDataAndResponse> completion)>;
    using TransformResponseStep =
        std::function<void(std::shared_ptr<const foundation::HTTPURLResponse> response, foundation::Data body,
                           std::stop_token token, foundation::Completion<Response> completion)>;
    using MapErrorStep = std::function<foundation::ErrorPtr(foundation::ErrorPtr error)>;

    HTTPService(URLRequestStep urlRequest, LoadDataStep loadData, TransformResponseStep transformResponse,
                MapErrorStep mapError)
        : urlRequest_(std::move(urlRequest)),
          loadData_(std::move(loadData)),
          transformResponse_(std::move(transformResponse)),
          mapError_(std::move(mapError)) {}

    const URLRequestStep& urlRequest() const { return urlRequest_; }
    const LoadDataStep& loadData() const { return loadData_; }
    const TransformResponseStep& transformResponse() const { return transformResponse_; }
    const MapErrorStep& mapError() const { return mapError_; }

    /// Builds, loads and transforms; the first failure ends the run and reaches the
    /// caller through `mapError` (called once, and never on success). The completion
    /// runs where the step that ends the run completes.
    void execute(Request request, std::stop_token token, foundation::Completion<Response> completion) const {
        auto urlRequest = urlRequest_(request);
        if (!urlRequest) return completion(mapError_(urlRequest.error()));
        std::string label = completion.label();
        loadData_(std::move(urlRequest).value(), token,
                  foundation::Completion<HTTPDataAndResponse>(
                      [transform = transformResponse_, mapError = mapError_, token,
                       completion = std::move(completion)](foundation::Result<HTTPDataAndResponse> loaded) mutable {
                          if (!loaded) return completion(mapError(loaded.error()));
                          auto [body, response] = std::move(loaded).value();
                          std::string label = completion.label();
                          transform(std::move(response), std::move(body), token,
                                    foundation::Completion<Response>(
                                        [mapError, completion = std::move(completion)](
                                            foundation::Result<Response> transformed) mutable {
                                            if (!transformed) return completion(mapError(transformed.error()));
                                            completion(std::move(transformed));
                                        },
                                        std::move(label)));
                      },
                      std::move(label)));
    }

private:
    const URLRequestStep urlRequest_;
    const LoadDataStep loadData_;
    const TransformResponseStep transformResponse_;
    const MapErrorStep mapError_;
};

}  // namespace qmservices
