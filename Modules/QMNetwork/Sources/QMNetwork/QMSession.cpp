/*
 * Judges the outcome of a network exchange and holds the process-wide error logger.
 * exchangeFailure looks at the response type, then the status, then the body, and returns null
 * when the answer may be parsed; the loadOutcome forms pass the parse function and the raw results
 * on to loadOutcomeOf. The session's type-erased loads all end in loadTyped with std::any as the
 * value type.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/OperationQueue.hpp"

namespace qmnetwork {

using foundation::ErrorPtr;
using foundation::Result;

namespace {

struct LoggerSlot {
    std::mutex mutex;
    std::optional<ErrorLogger> logger;
};

LoggerSlot& loggerSlot() {
    static auto* slot = new LoggerSlot();
    return *slot;
}

// Copied out so the logger never runs under the slot's lock.
void logError(const ErrorPtr& error) {
    auto logger = errorLogger();
    // Both an unset slot and an empty callable mean that nothing is logged.
    if (logger && *logger) (*logger)(error);
}

}  // namespace

std::optional<ErrorLogger> errorLogger() {
    auto& slot = loggerSlot();
    std::lock_guard lock(slot.mutex);
    // The copy is made while the lock is held, so a concurrent setErrorLogger cannot change it
    // halfway.
    return slot.logger;
}

// Passing nullopt turns logging off. A logError that has already taken its copy may still call the
// previous logger after this returns.
void setErrorLogger(std::optional<ErrorLogger> logger) {
    auto& slot = loggerSlot();
    std::lock_guard lock(slot.mutex);
    slot.logger = std::move(logger);
}

Result<std::any> loadOutcome(const AnyHttpResource& resource, const std::optional<foundation::Data>& data,
                             const std::shared_ptr<const foundation::URLResponse>& response, const ErrorPtr& error) {
    return loadOutcome(resource.parse(), data, response, error);
}

Result<std::any> loadOutcome(const AnyHttpResource::Parse& parse, const std::optional<foundation::Data>& data,
                             const std::shared_ptr<const foundation::URLResponse>& response, const ErrorPtr& error) {
    return loadOutcomeOf<std::any>(parse, data, response, error);
}

namespace detail {

ErrorPtr exchangeFailure(const std::optional<foundation::Data>& data,
                         const std::shared_ptr<const foundation::URLResponse>& response, const ErrorPtr& error) {
    // The cast yields null for a missing response as well as for one that is not HTTP, so both
    // take the branch below.
    const auto* http = dynamic_cast<const foundation::HTTPURLResponse*>(response.get());
    if (!http) {
        std::string message = "Network Error: No HTTPURLResponse";
        if (error) message += ", with service error " + errorDescription(*error);
        // There is no status to report, so the code is -1. This failure is returned without being
        // logged, unlike the two below.
        return ErrorPtr(qmutils::HttpError::make(std::move(message), -1));
    }
    // The status outranks the transport error: with a 500 and an error, the caller gets the
    // HttpError for 500. A 304 counts as a failure too.
    if (http->statusCode() < 200 || http->statusCode() > 299) {
        ErrorPtr failure = qmutils::HttpError::make(http->description(), http->statusCode());
        logError(failure);
        return failure;
    }
    // An error matters here only when no data came; a 2xx answer with data goes on to parsing even
    // if an error is set.
    if (!data && error) {
        logError(error);
        return error;
    }
    // A success without body and without error is an empty body.
    return nullptr;
}

void logParseFailure(const ErrorPtr& error) { logError(error); }

const foundation::Data& emptyBody() {
    // Static because the function returns a reference, which must outlive the call.
    static const foundation::Data noBody;
    return noBody;
}

}  // namespace detail

URLSessionQMSession::URLSessionQMSession(std::shared_ptr<foundation::URLSession> session)
    : session_(std::move(session)) {}

const std::shared_ptr<URLSessionQMSession>& URLSessionQMSession::shared() {
    static const auto* shared = new std::shared_ptr<URLSessionQMSession>(
        std::make_shared<URLSessionQMSession>(foundation::URLSession::shared()));
    return *shared;
}

DataTask URLSessionQMSession::loadAny(const AnyHttpResource& resource,
                                      foundation::UniqueFunction<void(Result<std::any>)> completion) {
    // The caller keeps its resource, so a copy is made for the owning form to consume.
    return loadAnyOwned(AnyHttpResource(resource), std::move(completion));
}

DataTask URLSessionQMSession::loadAnyOwned(AnyHttpResource&& resource,
                                           foundation::UniqueFunction<void(Result<std::any>)> completion) {
    return loadTyped<std::any>(std::move(resource), std::move(completion));
}

namespace detail {
ErrorPtr mismatchedValueError() {
    return DataParsingError::invalidResponse("The loader delivered a value of another type than the resource's");
}
}  // namespace detail

}  // namespace qmnetwork
