#pragma once
// One shape for anything that turns a request value into a response value,
// asynchronously, and may fail, and the wrappers that convert the request
// before it runs or the response after it ran.
//
// An adopter of Servicing names its Request and Response types and offers
//     void execute(Request request, std::stop_token token, foundation::Completion<Response> completion) const;
// Values and shared objects adopt it alike; the free operations below take
// either (a shared object is kept by a further reference, a value by a copy).
//
// Errors pass through unchanged: no step wraps, maps, logs or retries. The
// completion runs where the step that ends the run completes it; a request
// converter that fails completes on the calling thread.

#include <concepts>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Error.hpp"

namespace groundwork {

template <class S>
concept Servicing = requires(const S& service, typename S::Request request, std::stop_token token,
                             foundation::Completion<typename S::Response> completion) {
    service.execute(std::move(request), token, std::move(completion));
};

/// A service value or a shared service object.
template <class S>
concept ServicingHandle = Servicing<S> ||
    (requires { typename S::element_type; } && std::same_as<S, std::shared_ptr<typename S::element_type>> &&
     Servicing<std::remove_const_t<typename S::element_type>>);

namespace detail {

template <class S>
struct ServiceOf {
    using Type = S;
};
template <class S>
struct ServiceOf<std::shared_ptr<S>> {
    using Type = std::remove_const_t<S>;
};

template <class S>
const auto& serviceReference(const S& handle) {
    if constexpr (Servicing<S>)
        return handle;
    else
        return *handle;
}

}  // namespace detail

template <ServicingHandle S>
using ServiceRequest = typename detail::ServiceOf<S>::Type::Request;
template <ServicingHandle S>
using ServiceResponse = typename detail::ServiceOf<S>::Type::Response;

/// The concrete service: it holds one asynchronous function and nothing else.
/// Immutable, so execute may run from several threads at once.
template <class Req, class Resp>
class Service {
public:
    using Request = Req;
    using Response = Resp;
    using Execute = std::function<void(Request, std::stop_token, foundation::Completion<Response>)>;

    explicit Service(Execute execute) : _execute(std::move(execute)) {}

    /// Runs the function; its response or error is passed on unchanged.
    void execute(Request request, std::stop_token token, foundation::Completion<Response> completion) const {
        _execute(std::move(request), std::move(token), std::move(completion));
    }

private:
    const Execute _execute;
};

template <class Req, class Resp>
using ServicePtr = std::shared_ptr<Service<Req, Resp>>;

/// A Service that runs `service` (a Service too is wrapped once more).
template <ServicingHandle S>
ServicePtr<ServiceRequest<S>, ServiceResponse<S>> eraseToService(S service) {
    using Req = ServiceRequest<S>;
    using Resp = ServiceResponse<S>;
    return std::make_shared<Service<Req, Resp>>(
        [service = std::move(service)](Req request, std::stop_token token, foundation::Completion<Resp> completion) {
            detail::serviceReference(service).execute(std::move(request), std::move(token), std::move(completion));
        });
}

/// A service from NewRequest: `convert` (NewRequest to a Result of the receiver's
/// Request) runs first; its error ends the run and the receiver is not called.
template <class NewRequest, ServicingHandle S, class F>
requires std::same_as<std::invoke_result_t<const F&, NewRequest>, foundation::Result<ServiceRequest<S>>>
    ServicePtr<NewRequest, ServiceResponse<S>> mapRequest(S service, F convert) {
    using Resp = ServiceResponse<S>;
    return std::make_shared<Service<NewRequest, Resp>>(
        [service = std::move(service), convert = std::move(convert)](NewRequest request, std::stop_token token,
                                                                     foundation::Completion<Resp> completion) {
            auto converted = convert(std::move(request));
            if (!converted) {
                completion(converted.error());
                return;
            }
            detail::serviceReference(service).execute(std::move(converted).value(), std::move(token),
                                                      std::move(completion));
        });
}

/// A service to the response type `convert` gives (the receiver's Response to a
/// Result): the receiver runs first; its error ends the run and `convert` is not called.
template <ServicingHandle S, class F, class R = std::invoke_result_t<const F&, ServiceResponse<S>>,
          class NewResponse = typename R::value_type>
requires std::same_as<R, foundation::Result<NewResponse>> ServicePtr<ServiceRequest<S>, NewResponse> mapResponse(
    S service, F convert) {
    using Req = ServiceRequest<S>;
    using Resp = ServiceResponse<S>;
    auto shared = std::make_shared<const F>(std::move(convert));
    return std::make_shared<Service<Req, NewResponse>>(
        [service = std::move(service), shared](Req request, std::stop_token token,
                                               foundation::Completion<NewResponse> completion) {
            std::string label = completion.label();
            detail::serviceReference(service).execute(
                std::move(request), std::move(token),
                foundation::Completion<Resp>(
                    [shared, completion = std::move(completion)](foundation::Result<Resp> response) mutable {
                        if (!response) {
                            completion(response.error());
                            return;
                        }
                        completion((*shared)(std::move(response).value()));
                    },
                    std::move(label)));
        });
}

}  // namespace groundwork
