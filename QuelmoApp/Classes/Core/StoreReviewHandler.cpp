#include "QuelmoApp/Classes/Core/StoreReviewHandler.hpp"

#include "Platform/StoreKit/SKStoreReviewController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"

namespace quelmoapp {

StoreReviewHandler::StoreReviewHandler(foundation::Date currentDate) : currentDate_(currentDate) {}

bool StoreReviewHandler::requestReview() {
    // Reading it records the first start when none was recorded yet.
    const foundation::Date firstStart = store_.timeFirstStart();
    const foundation::Date threshold = currentDate_.addingTimeInterval(-minimumTimeSinceFirstStart);
    if (!(firstStart < threshold)) {
        return false;
    }
    QMAnalytics::DetailPage::requestReview().track();
    storekit::SKStoreReviewController::requestReview();
    return true;
}

}  // namespace quelmoapp
