#pragma once
// An error that is nothing but a message: what the unwrap and cast helpers,
// the data loading and the semantic version report.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace groundwork {

class SimpleError final : public foundation::Error {
public:
    explicit SimpleError(std::string message) : localizedDescription_(std::move(message)) {}
    /// The message of `error` is its localized description.
    explicit SimpleError(const foundation::Error& error) : localizedDescription_(error.localizedDescription()) {}

    /// A shared error object with `message`, ready for a Result.
    static std::shared_ptr<const SimpleError> make(std::string message);

    /// The domain a bridged error of this type has: "Groundwork.SimpleError", code 1.
    std::string domain() const override;
    long code() const override { return 1; }
    /// The message, unchanged.
    std::string localizedDescription() const override { return localizedDescription_; }
    /// The message; a simple error gives no failure reason, recovery suggestion or help anchor.
    std::optional<std::string> errorDescription() const { return localizedDescription_; }

    friend bool operator==(const SimpleError& a, const SimpleError& b) {
        return a.localizedDescription_ == b.localizedDescription_;
    }

private:
    std::string localizedDescription_;
};

}  // namespace groundwork
