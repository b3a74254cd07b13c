/*
 * Picks the app's own errors out of general ones and describes an HTTP failure by its category and
 * status code.
 */
#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"

namespace qmutils {

// Gives null for a null or foreign error. The result is borrowed and lives only as long as the
// error.
const QMError* asQMError(const foundation::ErrorPtr& error) { return dynamic_cast<const QMError*>(error.get()); }

HttpError::HttpError(std::string message, std::int64_t statusCode)
    : message_(std::move(message)), statusCode_(statusCode) {}

std::shared_ptr<const HttpError> HttpError::make(std::string message, std::int64_t statusCode) {
    return std::make_shared<const HttpError>(std::move(message), statusCode);
}

std::string HttpError::category() const { return "HttpError"; }

// Leaves message_ out: status 404 ends in "(HttpError error 404.)".
std::string HttpError::localizedDescription() const {
    return "The operation couldn’t be completed. (" + category() + " error " + std::to_string(statusCode_) + ".)";
}

}  // namespace qmutils
