/*
 * Runs one geocoding request at a time per geocoder and sees that each is answered through the
 * main queue. A request method claims the running slot in begin, wraps the request in a one-shot
 * reply and hands that to the process-wide source. The reply hops to the main queue, where finish
 * decides under the mutex whether this answer counts and then runs the completion. Cancelling
 * empties the slot at once and posts its own finish, so two answers can compete for one request
 * and the request's flags settle which wins.
 */
#include "Platform/CoreLocation/CLGeocoder.hpp"

#include <utility>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/Foundation/Dispatch.hpp"

namespace corelocation {

struct CLGeocoder::Request {
    CLGeocodeCompletionHandler completion;
    // Guarded by the geocoder's mutex.
    bool cancelled = false;
    // Set by the finish call that is accepted; later ones for the same request return early, since
    // the completion has been moved out.
    bool finished = false;
};

namespace {

struct SourceSlot {
    std::mutex mutex;
    std::shared_ptr<CLGeocodingSource> source;
};

SourceSlot& sourceSlot() {
    // Allocated once and never deleted, so code that runs during static destruction at exit can
    // still use the slot.
    static auto* slot = new SourceSlot();
    return *slot;
}

void postCompletion(CLGeocodeCompletionHandler completion, CLGeocodeResult result) {
    foundation::DispatchQueue::main()->async(
        [completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

// The reply handed to a source: answers once; dropped unanswered, it answers
// with a network failure so the caller's completion still runs.
class ReplyOnce {
public:
    using Deliver = foundation::UniqueFunction<void(CLGeocodeResult)>;
    explicit ReplyOnce(Deliver deliver) : deliver_(std::make_shared<Deliver>(std::move(deliver))) {}
    // Moving leaves the old object's pointer null, so its destructor stays silent and only the
    // last holder can send the failure.
    ReplyOnce(ReplyOnce&&) noexcept = default;
    ReplyOnce& operator=(ReplyOnce&&) = delete;
    ReplyOnce(const ReplyOnce&) = delete;
    ~ReplyOnce() {
        if (deliver_ && *deliver_) (*deliver_)(CLGeocodeResult(CLError::make(CLError::Code::network)));
    }
    void operator()(CLGeocodeResult result) {
        if (!deliver_ || !*deliver_) return;
        // The function is taken out and the slot cleared before the call, so a second call, or the
        // destructor afterwards, finds nothing to run.
        auto deliver = std::move(*deliver_);
        *deliver_ = nullptr;
        deliver(std::move(result));
    }

private:
    std::shared_ptr<Deliver> deliver_;
};

}  // namespace

std::shared_ptr<CLGeocoder> CLGeocoder::create() { return std::shared_ptr<CLGeocoder>(new CLGeocoder()); }

void CLGeocoder::setGeocodingSource(std::shared_ptr<CLGeocodingSource> source) {
    auto& slot = sourceSlot();
    // Declared before the lock so that it is destroyed after the unlock. The old source's
    // destructor may then call geocodingSource without deadlocking on this mutex.
    std::shared_ptr<CLGeocodingSource> previous;
    std::lock_guard lock(slot.mutex);
    previous = std::exchange(slot.source, std::move(source));
}

std::shared_ptr<CLGeocodingSource> CLGeocoder::geocodingSource() {
    auto& slot = sourceSlot();
    std::lock_guard lock(slot.mutex);
    return slot.source;
}

bool CLGeocoder::isGeocoding() const {
    std::lock_guard lock(mutex_);
    return running_ != nullptr;
}

// Returns the new request, or null when one is already running. In the null case the handler has
// been dealt with here and the caller must simply return.
std::shared_ptr<CLGeocoder::Request> CLGeocoder::begin(CLGeocodeCompletionHandler& completionHandler) {
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            running_ = std::make_shared<Request>();
            running_->completion = std::move(completionHandler);
            return running_;
        }
    }
    if (completionHandler)
        postCompletion(std::move(completionHandler), CLGeocodeResult(CLError::make(CLError::Code::network)));
    return nullptr;
}

void CLGeocoder::finish(const std::shared_ptr<Request>& request, CLGeocodeResult result, bool fromCancel) {
    // Runs on the main queue: the request ends just before its completion runs.
    CLGeocodeCompletionHandler completion;
    {
        std::lock_guard lock(mutex_);
        // After a cancel only the cancellation answers, even when the source's
        // answer was already on its way.
        if (request->finished || request->cancelled != fromCancel) return;
        request->finished = true;
        completion = std::move(request->completion);
        // After a cancel the slot may already hold a newer request, which must not be cleared
        // here.
        if (running_ == request) running_ = nullptr;
    }
    // Called with the mutex released, so the completion can start another request on this
    // geocoder.
    if (completion) completion(std::move(result));
}

CLGeocodingSource::Reply CLGeocoder::replyFor(std::shared_ptr<Request> request) {
    // Holds the geocoder strongly until the reply is used or dropped. The captures are moved out
    // when it runs, which is sound because ReplyOnce calls it at most once.
    return ReplyOnce([self = shared_from_this(), request = std::move(request)](CLGeocodeResult result) mutable {
        foundation::DispatchQueue::main()->async(
            [self = std::move(self), request = std::move(request), result = std::move(result)]() mutable {
                self->finish(request, std::move(result), false);
            });
    });
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, CLGeocodeCompletionHandler completionHandler) {
    auto request = begin(completionHandler);
    if (!request) return;
    auto reply = replyFor(std::move(request));
    // With no source the reply is destroyed on return, and its destructor sends the network
    // failure.
    if (auto source = geocodingSource()) source->reverseGeocodeLocation(location, std::move(reply));
}

void CLGeocoder::geocodeAddressString(const std::string& address, CLGeocodeCompletionHandler completionHandler) {
    auto request = begin(completionHandler);
    if (!request) return;
    auto reply = replyFor(std::move(request));
    if (auto source = geocodingSource()) source->geocodeAddressString(address, std::move(reply));
}

void CLGeocoder::cancelGeocode() {
    std::shared_ptr<Request> request;
    {
        std::lock_guard lock(mutex_);
        // Emptying the slot here lets a new request begin at once, even before the cancelled one's
        // completion has run.
        request = std::exchange(running_, nullptr);
        if (request) request->cancelled = true;
    }
    if (!request) return;
    // Not geocoding from now on; the completion still runs on the main queue.
    foundation::DispatchQueue::main()->async([self = shared_from_this(), request] {
        self->finish(request, CLGeocodeResult(CLError::make(CLError::Code::geocodeCanceled)), true);
    });
}

}  // namespace corelocation
