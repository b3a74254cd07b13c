/*
 * Moves each message into one shared, immutable error object and supplies the fixed domain that
 * goes with it.
 */
#include "Modules/Groundwork/Sources/SimpleError.hpp"

namespace groundwork {

std::shared_ptr<const SimpleError> SimpleError::make(std::string message) {
    return std::make_shared<const SimpleError>(std::move(message));
}

std::string SimpleError::domain() const { return "Groundwork.SimpleError"; }

}  // namespace groundwork
