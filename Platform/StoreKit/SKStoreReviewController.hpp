#pragma once
// The rating prompt. The platform decides whether a request shows a prompt:
// at most three prompts in any 365 days, whatever the application asks. Every
// request is recorded with the clock's time and whether it showed a prompt, so
// the host can show it and tests can check it. Main thread only, as UI is.

#include <cstddef>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace storekit {

class SKStoreReviewController {
public:
    /// Asks for the rating prompt; the platform may show nothing.
    static void requestReview();

    /// Prompts within any window of this length.
    static constexpr std::size_t maximumPromptsPerPeriod = 3;
    static constexpr foundation::TimeInterval promptPeriod = 365 * 24 * 3600.0;
};

struct SKStoreReviewRequest {
    foundation::Date requestedAt;
    /// False when the limit held the prompt back.
    bool presented = false;
};

/// What the application asked for so far, oldest first.
class SKStoreReviewRecord {
public:
    static SKStoreReviewRecord& shared();

    const std::vector<SKStoreReviewRequest>& requests() const;
    std::size_t presentedCount() const;

    SKStoreReviewRecord(const SKStoreReviewRecord&) = delete;
    SKStoreReviewRecord& operator=(const SKStoreReviewRecord&) = delete;

private:
    friend class SKStoreReviewController;
    SKStoreReviewRecord() = default;
    std::vector<SKStoreReviewRequest> requests_;
};

}  // namespace storekit
