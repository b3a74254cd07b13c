#pragma once
// Loading typed resources: the loader interface QMSession, its adoption by the
// platform URL session, loads of several resources with one gathered result,
// and the process-wide error logger that sees the failures that came with a
// response.
//
// Outcome of a finished exchange, in this order:
// - no response, or not an HTTP one: HttpError -1, "Network Error: No
//   HTTPURLResponse" (plus ", with service error " and the transport error's
//   text when there is one); not logged, so cancellations, time-outs and
//   connection failures stay out of the logger;
// - a status outside 200...299: HttpError with the response's description
//   (which carries header names, never their values) and the status; logged;
// - 2xx with a body (an empty one counts, and so does no body without a
//   transport error): the resource's parse; its error is logged; a transport
//   error that came with the body is ignored;
// - 2xx without a body but with a transport error: that error; logged.
// The logger is called before the completion, on the same thread. A resource
// whose body failed to encode fails with that error and sends nothing.

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "Platform/Foundation/URLSession.hpp"

namespace qmnetwork {

using AnyHttpResource = HttpResource<std::any>;
using DataTask = std::shared_ptr<foundation::URLSessionDataTask>;

/// The hook that sees the failures of loads that came with a response.
using ErrorLogger = std::function<void(const foundation::ErrorPtr& error)>;
/// The logger set last; none at start.
std::optional<ErrorLogger> errorLogger();
/// Set once while the application finishes launching, before the first load.
void setErrorLogger(std::optional<ErrorLogger> logger);

/// The outcome of a finished exchange of `resource` by the rules above, the
/// error logger told first where they say so.
foundation::Result<std::any> loadOutcome(const AnyHttpResource& resource, const std::optional<foundation::Data>& data,
                                         const std::shared_ptr<const foundation::URLResponse>& response,
                                         const foundation::ErrorPtr& error);
/// The same with the resource's parse alone, all the outcome reads of it.
foundation::Result<std::any> loadOutcome(const AnyHttpResource::Parse& parse,
                                         const std::optional<foundation::Data>& data,
                                         const std::shared_ptr<const foundation::URLResponse>& response,
                                         const foundation::ErrorPtr& error);

namespace detail {
/// The outcome's failure when the exchange decides it (the rules above before the parse), the
/// error logger told where they say so; null when the parse decides.
foundation::ErrorPtr exchangeFailure(const std::optional<foundation::Data>& data,
                                     const std::shared_ptr<const foundation::URLResponse>& response,
                                     const foundation::ErrorPtr& error);
/// Tells the error logger of a parse's failure.
void logParseFailure(const foundation::ErrorPtr& error);
/// The body a success without one is parsed as.
const foundation::Data& emptyBody();
}  // namespace detail

/// loadOutcome for a parse of any value type.
template <class T, class Parse>
foundation::Result<T> loadOutcomeOf(const Parse& parse, const std::optional<foundation::Data>& data,
                                    const std::shared_ptr<const foundation::URLResponse>& response,
                                    const foundation::ErrorPtr& error) {
    if (auto failure = detail::exchangeFailure(data, response, error)) return failure;
    // Both sides are read in place: a conditional between a body and a new Data would copy the body.
    foundation::Result<T> parsed = parse(data ? *data : detail::emptyBody());
    if (!parsed) detail::logParseFailure(parsed.error());
    return parsed;
}

class URLSessionQMSession;

class QMSession {
public:
    virtual ~QMSession() = default;

    /// The requirement, on a resource whose value type is erased: starts the load and
    /// returns its task (if any); `completion` is called once, after this returned.
    virtual DataTask loadAny(const AnyHttpResource& resource,
                             foundation::UniqueFunction<void(foundation::Result<std::any>)> completion) = 0;
    /// The same for a resource made for this load alone, which an adopter may take apart;
    /// by default the requirement above.
    virtual DataTask loadAnyOwned(AnyHttpResource&& resource,
                                  foundation::UniqueFunction<void(foundation::Result<std::any>)> completion) {
        return loadAny(resource, std::move(completion));
    }

    /// Loads one resource; the completion runs where the adopter delivers (the URL
    /// session: its delegate queue).
    template <class A>
    DataTask load(const HttpResource<A>& resource, foundation::UniqueFunction<void(foundation::Result<A>)> completion);
    /// The same for a resource built for this load: its request is handed on, not copied.
    template <class A>
    DataTask load(HttpResource<A>&& resource, foundation::UniqueFunction<void(foundation::Result<A>)> completion);

    /// Loads every resource at once. The completion runs on the global queue of default
    /// quality of service with the values in the order the loads finished; it fails only
    /// when none succeeded, with the error that arrived last. Returns the tasks in input
    /// order, absent ones left out.
    template <class A>
    std::vector<DataTask> load(const std::vector<HttpResource<A>>& resources,
                               foundation::UniqueFunction<void(foundation::Result<std::vector<A>>)> completion);

protected:
    /// The URL session adopter loads typed resources as they are, without erasing their value
    /// type; every other adopter goes through loadAnyOwned.
    virtual URLSessionQMSession* urlSessionAdopter() { return nullptr; }
};

/// The platform URL session as a QMSession.
class URLSessionQMSession final : public QMSession {
public:
    explicit URLSessionQMSession(std::shared_ptr<foundation::URLSession> session);
    /// Over URLSession::shared(); never destroyed.
    static const std::shared_ptr<URLSessionQMSession>& shared();

    const std::shared_ptr<foundation::URLSession>& session() const { return session_; }

    /// A started data task whose completion runs on the session's delegate queue;
    /// none when the body failed to encode (the failure is delivered on that queue).
    DataTask loadAny(const AnyHttpResource& resource,
                     foundation::UniqueFunction<void(foundation::Result<std::any>)> completion) override;
    /// Moves the request into the task and the parse into its completion.
    DataTask loadAnyOwned(AnyHttpResource&& resource,
                          foundation::UniqueFunction<void(foundation::Result<std::any>)> completion) override;
    /// loadAnyOwned of a typed resource: the same outcome, its value neither erased nor wrapped.
    template <class A>
    DataTask loadTyped(HttpResource<A>&& resource, foundation::UniqueFunction<void(foundation::Result<A>)> completion);

protected:
    URLSessionQMSession* urlSessionAdopter() override { return this; }

private:
    std::shared_ptr<foundation::URLSession> session_;
};

namespace detail {
/// The error of a loader that delivers a value of another type than the resource's.
foundation::ErrorPtr mismatchedValueError();
}  // namespace detail

// ---- templates ----

template <class A>
DataTask QMSession::load(const HttpResource<A>& resource,
                         foundation::UniqueFunction<void(foundation::Result<A>)> completion) {
    return load<A>(HttpResource<A>(resource), std::move(completion));
}

template <class A>
DataTask URLSessionQMSession::loadTyped(HttpResource<A>&& resource,
                                       foundation::UniqueFunction<void(foundation::Result<A>)> completion) {
    if (resource.bodyEncodingError()) {
        session_->delegateQueue()->addOperation(
            [completion = std::move(completion), error = resource.bodyEncodingError()]() mutable {
                completion(error);
            });
        return nullptr;
    }
    auto parse = std::move(resource).parse();
    auto task = session_->dataTask(
        std::move(resource).urlRequest(),
        // The completion needs the parse alone, not the request.
        [parse = std::move(parse), completion = std::move(completion)](
            std::optional<foundation::Data> data, std::shared_ptr<const foundation::URLResponse> response,
            foundation::ErrorPtr error) mutable { completion(loadOutcomeOf<A>(parse, data, response, error)); });
    task->resume();
    return task;
}

template <class A>
DataTask QMSession::load(HttpResource<A>&& resource,
                         foundation::UniqueFunction<void(foundation::Result<A>)> completion) {
    if (auto* adopter = urlSessionAdopter()) return adopter->loadTyped<A>(std::move(resource), std::move(completion));
    return loadAnyOwned(eraseResource(std::move(resource)),
                        [completion = std::move(completion)](foundation::Result<std::any> outcome) mutable {
                            if (!outcome) return completion(outcome.error());
                            if (auto* value = std::any_cast<A>(&outcome.value()))
                                return completion(std::move(*value));
                            completion(detail::mismatchedValueError());
                        });
}

template <class A>
std::vector<DataTask> QMSession::load(const std::vector<HttpResource<A>>& resources,
                                      foundation::UniqueFunction<void(foundation::Result<std::vector<A>>)> completion) {
    struct Shared {
        std::mutex mutex;
        std::vector<A> values;
        foundation::ErrorPtr error;
    };
    auto shared = std::make_shared<Shared>();
    auto group = foundation::DispatchGroup::create();
    std::vector<DataTask> tasks;
    for (const auto& resource : resources) {
        group->enter();
        auto task = load<A>(resource, [shared, group](foundation::Result<A> outcome) {
            {
                std::lock_guard lock(shared->mutex);
                if (outcome) {
                    shared->values.push_back(std::move(outcome).value());
                } else {
                    shared->error = outcome.error();
                }
            }
            group->leave();
        });
        if (task) {
            task->resume();
            tasks.push_back(std::move(task));
        }
    }
    group->notify(foundation::DispatchQueue::global(foundation::QualityOfService::default_),
                  [shared, completion = std::move(completion)]() mutable {
                      std::vector<A> values;
                      foundation::ErrorPtr error;
                      {
                          std::lock_guard lock(shared->mutex);
                          values = std::move(shared->values);
                          error = std::move(shared->error);
                      }
                      if (values.empty() && error) return completion(std::move(error));
                      completion(std::move(values));
                  });
    return tasks;
}

}  // namespace qmnetwork
