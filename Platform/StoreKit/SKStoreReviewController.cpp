/*
 * Decides whether a rating request shows a prompt and logs the outcome. Each request is judged by
 * the prompts already in the log, which is thus both the history and the input of the next
 * decision. The log has no lock; its readers and its writer check for the main thread instead.
 */
#include "Platform/StoreKit/SKStoreReviewController.hpp"

#include <algorithm>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace storekit {

SKStoreReviewRecord& SKStoreReviewRecord::shared() {
    static auto* record = new SKStoreReviewRecord();  // never destroyed
    return *record;
}

const std::vector<SKStoreReviewRequest>& SKStoreReviewRecord::requests() const {
    foundation::dispatchPreconditionOnMain("SKStoreReviewRecord::requests");
    return requests_;
}

std::size_t SKStoreReviewRecord::presentedCount() const {
    foundation::dispatchPreconditionOnMain("SKStoreReviewRecord::presentedCount");
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [](const auto& request) { return request.presented; }));
}

void SKStoreReviewController::requestReview() {
    foundation::dispatchPreconditionOnMain("SKStoreReviewController::requestReview");
    auto& record = SKStoreReviewRecord::shared();
    auto now = foundation::Clock::current().now();
    // Held-back requests do not count, and a prompt exactly 365 days old has left the window.
    auto recentPrompts = std::count_if(record.requests_.begin(), record.requests_.end(), [now](const auto& request) {
        return request.presented && now.timeIntervalSince(request.requestedAt) < promptPeriod;
    });
    record.requests_.push_back({now, static_cast<std::size_t>(recentPrompts) < maximumPromptsPerPeriod});
}

}  // namespace storekit
