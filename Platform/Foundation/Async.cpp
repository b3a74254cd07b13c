#include "Platform/Foundation/Async.hpp"

#include <cstdio>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

namespace detail {

void asyncMisuse(const std::string& message) {
#ifdef NDEBUG
    std::fprintf(stderr, "Misuse: %s\n", message.c_str());
#else
    fatalError(message);
#endif
}

void blockingWaitOnMainThread(const char* what) {
    fatalError(std::string(what) + " on the main thread would block the main queue");
}

bool isMainThreadForAsync() { return Thread::isMainThread(); }

}  // namespace detail

std::string CancellationError::localizedDescription() const {
    return "The operation was cancelled.";
}

ErrorPtr cancellationError() {
    static auto* error = new ErrorPtr(std::make_shared<CancellationError>());
    return *error;
}

bool isCancellationError(const ErrorPtr& error) {
    if (!error) return false;
    if (dynamic_cast<const CancellationError*>(error.get())) return true;
    return error->domain() == "NSURLErrorDomain" && error->code() == -999;
}

SerialActor::SerialActor(std::string label, QualityOfService qos)
    : queue_(DispatchQueue::serial(std::move(label), qos)) {}

void SerialActor::assertIsolated() const {
    if (!isIsolated()) fatalError("SerialActor \"" + queue_->label() + "\" used outside its queue");
}

}  // namespace foundation
