#pragma once
// Asks the platform for an app-store rating prompt once the user's first start
// lies more than a week back. It keeps no record of its own: every call after
// the first week asks again, and the platform decides whether a prompt shows.

#include "Platform/Foundation/Date.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"

namespace quelmoapp {

class StoreReviewHandler {
public:
    static constexpr foundation::TimeInterval minimumTimeSinceFirstStart = 604800;  // seven days

    explicit StoreReviewHandler(foundation::Date currentDate);

    foundation::Date currentDate() const { return currentDate_; }
    const UserAccountStore& store() const { return store_; }

    /// Sends the review-request event and asks for the prompt when the first
    /// start is strictly more than a week before `currentDate`; whether it asked.
    /// Main thread only.
    bool requestReview();

private:
    foundation::Date currentDate_;
    UserAccountStore store_;
};

}  // namespace quelmoapp
