#pragma once
// Errors of location services, in the domain "kCLErrorDomain" with the
// platform's codes.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"

namespace corelocation {

inline constexpr std::string_view kCLErrorDomain = "kCLErrorDomain";

class CLError : public foundation::NSError {
public:
    enum class Code : long {
        locationUnknown = 0,
        denied = 1,
        network = 2,
        geocodeFoundNoResult = 8,
        geocodeFoundPartialResult = 9,
        geocodeCanceled = 10,
    };

    static std::shared_ptr<const CLError> make(Code code);

    explicit CLError(Code code);
    Code errorCode() const { return code_; }

    /// True for an error of this domain with `code`, whatever class carries it.
    static bool matches(const foundation::ErrorPtr& error, Code code);

private:
    Code code_;
};

constexpr long rawValue(CLError::Code code) { return static_cast<long>(code); }

}  // namespace corelocation
