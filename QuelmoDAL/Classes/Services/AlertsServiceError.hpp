#pragma once
// The errors of the alerts side: no access token from the token client, and
// the alert documents' and alerts service's own failures. Both have the
// system's error shape (category, code, message) and are platform errors, so
// they travel through a Result and can be type-tested.

#include <memory>
#include <optional>
#include <string>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/Error.hpp"

namespace quelmodal {

class CognitoServiceError final : public foundation::Error, public qmutils::QMError {
public:
    enum class Case { invalidAccessToken };

    explicit CognitoServiceError(Case errorCase = Case::invalidAccessToken) : case_(errorCase) {}
    static std::shared_ptr<const CognitoServiceError> make(Case errorCase = Case::invalidAccessToken);

    Case errorCase() const { return case_; }
    /// "invalidAccessToken".
    std::string category() const override;
    /// -1.
    long code() const override { return -1; }
    /// "Invalid access token !".
    std::string message() const override;

    std::string domain() const override { return category(); }
    std::string localizedDescription() const override { return message(); }

    friend bool operator==(const CognitoServiceError& a, const CognitoServiceError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

class AlertsServiceError final : public foundation::Error, public qmutils::QMError {
public:
    enum class Case {
        invalidLocation,
        invalidChooseType,
        invalidIdentifier,
        invalidQuery,
        emptyQuery,
        invalidName,
        invalidDeviceToken,
        invalidApiResponse,
        patchOperationFailed
    };

    /// `query` is kept only by invalidLocation and invalidChooseType.
    explicit AlertsServiceError(Case errorCase, std::string query = {});
    static std::shared_ptr<const AlertsServiceError> make(Case errorCase, std::string query = {});

    Case errorCase() const { return case_; }
    /// The query of invalidLocation and invalidChooseType; none for the other cases.
    std::optional<std::string> query() const;

    /// The case name, without the carried text.
    std::string category() const override;
    long code() const override;
    std::string message() const override;

    std::string domain() const override { return category(); }
    std::string localizedDescription() const override { return message(); }

    friend bool operator==(const AlertsServiceError& a, const AlertsServiceError& b) {
        return a.case_ == b.case_ && a.query_ == b.query_;
    }

private:
    Case case_;
    std::string query_;
};

}  // namespace quelmodal
