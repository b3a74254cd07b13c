/*
 * Hands out one shared error value, built on first call and never destroyed.
 */
#include "PLXconnect/RequestError.hpp"

namespace plxconnect {

const RequestError& RequestError::PLXNotInitializedError() {
    static const auto* error = new RequestError{-10, "SDK Not initialized", "/gps"};
    return *error;
}

}  // namespace plxconnect
