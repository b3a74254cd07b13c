/*
 * Maps an error case to the category, numeric code and message that callers read. The case alone
 * selects each of them through a switch, and two cases also append the query they were made with
 * to the message. The constructor drops the query for the remaining cases, so comparing two errors
 * by case and text never separates them by a text that neither exposes.
 */
#include "QuelmoDAL/Classes/Services/AlertsServiceError.hpp"

namespace quelmodal {

namespace {

// Decides which cases keep a query. The constructor and query() both ask here, while message() has
// its own switch, so a new case that carries a query must be added in both places.
bool alertsErrorCarriesQuery(AlertsServiceError::Case errorCase) {
    return errorCase == AlertsServiceError::Case::invalidLocation ||
           errorCase == AlertsServiceError::Case::invalidChooseType;
}

}  // namespace

std::shared_ptr<const CognitoServiceError> CognitoServiceError::make(Case errorCase) {
    return std::make_shared<const CognitoServiceError>(errorCase);
}

std::string CognitoServiceError::category() const { return "invalidAccessToken"; }

std::string CognitoServiceError::message() const { return "Invalid access token !"; }

// The initializer tests the parameter, not the member, so it does not depend on member order. For
// example, invalidName made with "abc" stores an empty string and equals invalidName made without
// a query.
AlertsServiceError::AlertsServiceError(Case errorCase, std::string query)
    : case_(errorCase), query_(alertsErrorCarriesQuery(errorCase) ? std::move(query) : std::string()) {}

std::shared_ptr<const AlertsServiceError> AlertsServiceError::make(Case errorCase, std::string query) {
    return std::make_shared<const AlertsServiceError>(errorCase, std::move(query));
}

std::optional<std::string> AlertsServiceError::query() const {
    // Keeps "no query" apart from "empty query": invalidLocation made with the default argument
    // yields an empty string, emptyQuery yields nullopt.
    if (!alertsErrorCarriesQuery(case_)) return std::nullopt;
    return query_;
}

std::string AlertsServiceError::category() const {
    switch (case_) {
        case Case::invalidLocation:
            return "invalidLocation";
        case Case::invalidChooseType:
            return "invalidChooseType";
        case Case::invalidIdentifier:
            return "invalidIdentifier";
        case Case::invalidQuery:
            return "invalidQuery";
        case Case::emptyQuery:
            return "emptyQuery";
        case Case::invalidName:
            return "invalidName";
        case Case::invalidDeviceToken:
            return "invalidDeviceToken";
        case Case::invalidApiResponse:
            return "invalidApiResponse";
        case Case::patchOperationFailed:
            return "patchOperationFailed";
    }
    return {};
}

// The codes do not follow the declaration order, so they cannot be computed from the enumerator:
// invalidLocation comes first but is -4. The value -1 is returned by CognitoServiceError, and -9
// is not used here.
long AlertsServiceError::code() const {
    switch (case_) {
        case Case::invalidLocation:
            return -4;
        case Case::invalidChooseType:
            return -5;
        case Case::invalidIdentifier:
            return -8;
        case Case::invalidQuery:
            return -2;
        case Case::emptyQuery:
            return -3;
        case Case::invalidName:
            return -6;
        case Case::invalidDeviceToken:
            return -7;
        case Case::invalidApiResponse:
            return -10;
        case Case::patchOperationFailed:
            return -11;
    }
    // Reached only by a value outside the enumerators; no listed case returns 0.
    return 0;
}

std::string AlertsServiceError::message() const {
    switch (case_) {
        case Case::invalidLocation:
            return "Invalid query location for query: " + query_;
        case Case::invalidChooseType:
            return "Invalid query choose type for query: " + query_;
        case Case::invalidIdentifier:
            return "Invalid identifier!";
        case Case::invalidQuery:
            return "Invalid query string!";
        case Case::emptyQuery:
            return "Empty query string!";
        case Case::invalidName:
            return "Invalid alert name!";
        case Case::invalidDeviceToken:
            return "Invalid device token!";
        case Case::invalidApiResponse:
            return "Invalid request response!";
        case Case::patchOperationFailed:
            return "Alert patching failed!";
    }
    return {};
}

}  // namespace quelmodal
