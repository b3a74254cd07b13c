#pragma once
// The entry of the asynchronous request layer: a configuration (the base URLs
// of one environment), a data-loading session and the endpoints this layer
// knows. From an endpoint it builds a ready HTTPService and hands it out as a
// composable service. Immutable after construction; services it hands out
// hold their own copies of configuration, session and endpoint, so they
// outlive it.
//
// Only 200 to 205 count as success here (not the whole 2xx range); any other
// status, or a response that is not HTTP, fails with QuelmoAPI::Error
// invalidResponse, without status or body. Nothing is logged or retried.

#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Modules/Groundwork/Sources/Servicing.hpp"
#include "Modules/Groundwork/Sources/URLSession+Extensions.hpp"
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.Configurations.hpp"
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.Endpoints.hpp"
#include "Modules/QMServices/Sources/QMServices/API/URLDataLoading.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Modules/QMServices/Sources/QMServices/HTTPService/HTTPService.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Error.hpp"

namespace qmservices {

class QuelmoAPI {
public:
    using Configuration = QuelmoAPIConfiguration;
    template <class Request, class Response>
    using Endpoint = QuelmoAPIEndpoint<Request, Response>;
    using Endpoints = QuelmoAPIEndpoints;

    /// The errors of this layer. A platform error only, not a QMError.
    class Error final : public foundation::Error {
    public:
        enum class Case { invalidResponse };

        explicit Error(Case kind) : kind_(kind) {}
        /// One shared instance.
        static const std::shared_ptr<const Error>& invalidResponse();

        Case kind() const { return kind_; }
        /// "QMServices.QuelmoAPI.Error", code 0.
        std::string domain() const override;
        long code() const override { return static_cast<long>(kind_); }
        /// The platform's generic text for the domain and code.
        std::string localizedDescription() const override;

    private:
        Case kind_;
    };

    QuelmoAPI(Configuration configuration, std::shared_ptr<const URLDataLoading> session)
        : configuration_(std::move(configuration)), session_(std::move(session)) {}

    /// The shared platform URL session, made on first read and kept for the process.
    /// Every request it sends carries "X-App-Version", "X-App-Id" and "User-Agent"
    /// computed at that request (unless the request sets them itself), so the
    /// time-based token is never stale.
    static const std::shared_ptr<URLSessionDataLoading>& session();

    /// A new service on each read: a search text to the matching locations, in the
    /// order of the answer. Each run sends one GET of "geo/locations" with lang (the
    /// app language of the current locale at that run) and name (the text as typed).
    groundwork::ServicePtr<std::string, std::vector<GeoLocation>> locationsService() const;

private:
    template <class Request, class Response>
    std::shared_ptr<const HTTPService<Request, Response>> httpService(
        const Endpoint<Request, Response>& endpoint) const;

    Configuration configuration_;
    std::shared_ptr<const URLDataLoading> session_;
};

/// The package's resource bundle (QMServices_QMServices.bundle beside this
/// library's code), looked up at each call; null when it is missing, which is
/// reported once in the log.
std::shared_ptr<foundation::Bundle> moduleBundle();

namespace detail {

/// The resource bundle of the package inside `code`, or null (reported once in the log).
std::shared_ptr<foundation::Bundle> packageResourcesIfPresent(const foundation::Bundle& code);

/// The loaded pair when the response is HTTP with a status of 200 to 205, else
/// QuelmoAPI::Error invalidResponse; a failure passes through unchanged.
foundation::Result<HTTPDataAndResponse> acceptedResponse(foundation::Result<groundwork::DataAndResponse> loaded);

}  // namespace detail

// ---- templates ----

template <class Request, class Response>
std::shared_ptr<const HTTPService<Request, Response>> QuelmoAPI::httpService(
    const Endpoint<Request, Response>& endpoint) const {
    return std::make_shared<const HTTPService<Request, Response>>(
        [configuration = configuration_, endpoint](const Request& request) {
            return endpoint.method->urlRequest(configuration.baseURLs.*endpoint.baseURL, request);
        },
        [session = session_](foundation::URLRequest request, std::stop_token token,
                             foundation::Completion<HTTPDataAndResponse> completion) {
            std::string label = completion.label();
            session->data(request, std::move(token),
                          foundation::Completion<groundwork::DataAndResponse>(
                              [completion = std::move(completion)](
                                  foundation::Result<groundwork::DataAndResponse> loaded) mutable {
                                  completion(detail::acceptedResponse(std::move(loaded)));
                              },
                              std::move(label)));
        },
        [method = endpoint.method](std::shared_ptr<const foundation::HTTPURLResponse> /*response*/,
                                   foundation::Data body, std::stop_token token,
                                   foundation::Completion<Response> completion) {
            method->decodeResponseData(std::move(body), std::move(token), std::move(completion));
        },
        [](foundation::ErrorPtr error) { return error; });
}

}  // namespace qmservices
