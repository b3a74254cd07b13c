#pragma once
// The one error shape of the newer code: every error type of the app names its
// category, carries a numeric code and a human-readable message. Adopters
// derive from a platform error (foundation::Error or one of its kinds) and from
// QMError, so a pipeline's ErrorPtr can be asked for the three values with
// dynamic_cast<const QMError*>.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace qmutils {

class QMError {
public:
    virtual ~QMError() = default;
    /// The family of the error: one fixed text per error type.
    virtual std::string category() const = 0;
    /// A code within the category. Same signature as foundation::Error::code, so
    /// an adopter's one definition answers both.
    virtual long code() const = 0;
    virtual std::string message() const = 0;
};

static_assert(sizeof(long) == sizeof(std::int64_t), "QMError codes are 64-bit");

/// The QMError side of `error`, or null when it does not adopt QMError.
const QMError* asQMError(const foundation::ErrorPtr& error);

/// A failed HTTP exchange: a message and the status code (-1 and other
/// non-HTTP values allowed, e.g. when no HTTP response arrived).
class HttpError final : public foundation::Error, public QMError {
public:
    HttpError(std::string message, std::int64_t statusCode);
    static std::shared_ptr<const HttpError> make(std::string message, std::int64_t statusCode);

    std::int64_t statusCode() const { return statusCode_; }

    /// "HttpError".
    std::string category() const override;
    /// The status code.
    long code() const override { return statusCode_; }
    std::string message() const override { return message_; }

    /// The category, as the platform error's domain.
    std::string domain() const override { return category(); }
    /// No description of its own: the platform's generic text
    /// ("The operation couldn’t be completed. (HttpError error 404.)"); readers use message().
    std::string localizedDescription() const override;

private:
    std::string message_;
    std::int64_t statusCode_;
};

}  // namespace qmutils
