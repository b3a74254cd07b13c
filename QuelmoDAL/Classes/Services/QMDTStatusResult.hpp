#pragma once
// The outcome of a legacy service call: an HTTP-like status, a message, a
// result object and further entries.

#include <any>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

class QMDTStatusResult {
public:
    /// initWithStatus: no message, no result object.
    explicit QMDTStatusResult(std::int64_t statusCode) : statusCode_(statusCode) {}
    /// initWithStatus:message:
    QMDTStatusResult(std::int64_t statusCode, std::string message)
        : statusCode_(statusCode), message_(std::move(message)) {}

    std::int64_t statusCode() const { return statusCode_; }
    void setStatusCode(std::int64_t statusCode) { statusCode_ = statusCode; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    /// Any object; empty for none.
    const std::any& resultObject() const { return resultObject_; }
    void setResultObject(std::any resultObject) { resultObject_ = std::move(resultObject); }
    const foundation::ValueDictionary& userInfo() const { return userInfo_; }
    void setUserInfo(foundation::ValueDictionary userInfo) { userInfo_ = std::move(userInfo); }

    /// A status of 400 or more.
    bool isStatusConsideredError() const { return statusCode_ >= 400; }

private:
    std::int64_t statusCode_;
    std::optional<std::string> message_;
    std::any resultObject_;
    foundation::ValueDictionary userInfo_;
};

}  // namespace quelmodal
