#pragma once
// Named exceptions, raised only for a caller's programming error where the
// system itself names one; and fatal errors, which print and abort.

#include <exception>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FatalError.hpp"

namespace foundation {

class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason, UserInfo userInfo = {});
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const UserInfo& userInfo() const { return userInfo_; }
    const char* what() const noexcept override { return what_.c_str(); }

    [[noreturn]] static void raise(std::string name, std::string reason, UserInfo userInfo = {});

private:
    std::string name_;
    std::string reason_;
    UserInfo userInfo_;
    std::string what_;
};

inline constexpr std::string_view NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr std::string_view NSInvalidArgumentException = "NSInvalidArgumentException";

}  // namespace foundation
