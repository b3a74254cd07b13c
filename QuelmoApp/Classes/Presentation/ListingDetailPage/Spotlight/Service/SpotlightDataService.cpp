/*
 * Reads the spotlight items through the generic remote-JSON reader and restates its errors as
 * SpotlightDataError. Items pass through unchanged, with no tap action set, so callers deal with a
 * single error type and add the actions themselves.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/Service/SpotlightDataService.hpp"

#include <utility>

namespace quelmoapp {

std::shared_ptr<const SpotlightDataError> SpotlightDataError::make(Case kind) {
    return std::make_shared<const SpotlightDataError>(kind);
}

std::string SpotlightDataError::domain() const { return "QuelmoApp.SpotlightDataError"; }

std::string SpotlightDataError::localizedDescription() const {
    if (kind_ == Case::invalidJson) return "The spotlight items hold no JSON text.";
    return "The spotlight items are not a JSON list of items.";
}

// A null error, or one of another type, fails the cast and gives nullopt.
std::optional<SpotlightDataError::Case> spotlightDataErrorCase(const foundation::ErrorPtr& error) {
    const auto* spotlightError = dynamic_cast<const SpotlightDataError*>(error.get());
    if (!spotlightError) return std::nullopt;
    return spotlightError->kind();
}

SpotlightDataService::SpotlightDataService(std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> dataStore)
    : reader_(std::move(dataStore), &quelmodal::QMDFirebaseServiceInterface::HomefeedSpotlightItems,
              [](std::vector<SpotlightItem> items) { return items; }) {}

void SpotlightDataService::fetchItems(foundation::Completion<std::vector<SpotlightItem>> completion) {
    // The callback refers to the completion parameter instead of copying it, so it must run before
    // fetchItems returns; a reader that answered later would need the completion moved into the
    // callback.
    reader_.fetchItems([&completion](foundation::Result<std::vector<SpotlightItem>> result) {
        if (result) return completion(std::move(result));
        // The reader's two cases are the service's own.
        const auto kind = firebaseDataErrorCase(result.error()) == FirebaseDataError::Case::invalidJson
                              ? SpotlightDataError::Case::invalidJson
                              : SpotlightDataError::Case::parsingError;
        // A reader error of invalidJson leaves with code 0; whatever else the reader reports
        // leaves as parsingError, code 1.
        completion(foundation::ErrorPtr(SpotlightDataError::make(kind)));
    });
}

}  // namespace quelmoapp
