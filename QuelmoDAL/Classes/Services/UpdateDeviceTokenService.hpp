#pragma once
// The move of a device's alerts to its new push token: one authorised PUT that
// names the old token in its path and carries the new one in its body. The
// push-token handling retries on `network` once connectivity returns.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmodal {

class QMDCognitoAuthenticationService;

/// The mapper a remote API service needs; the move does not use it.
class UpdateDeviceTokenMapper {
public:
    using ResponseType = std::vector<std::map<std::string, std::string>>;
    using EntityType = std::tuple<>;

    UpdateDeviceTokenMapper() = default;
    /// One empty value, whatever the input.
    std::vector<EntityType> convert(const std::optional<ResponseType>& response,
                                    const std::optional<foundation::URL>& url) const;
};

/// The answer of the move.
struct UpdateDeviceTokenResponse {
    struct Identifiers {
        std::string newIdentifier;
        std::string oldIdentifier;
        static constexpr auto codingFields() {
            return std::make_tuple(foundation::field("newIdentifier", &Identifiers::newIdentifier),
                                   foundation::field("oldIdentifier", &Identifiers::oldIdentifier));
        }
    };
    std::vector<Identifiers> body;

    /// Those of the first pair; none for an empty list.
    std::optional<std::string> newIdentifier() const;
    std::optional<std::string> oldIdentifier() const;

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("body", &UpdateDeviceTokenResponse::body));
    }
};

class UpdateDeviceTokenService : public std::enable_shared_from_this<UpdateDeviceTokenService> {
public:
    using DataMapperType = UpdateDeviceTokenMapper;

    class UpdateDeviceTokenError final : public foundation::Error {
    public:
        enum class Case { invalidData, invalidAccessToken, network };
        explicit UpdateDeviceTokenError(Case errorCase) : case_(errorCase) {}
        static std::shared_ptr<const UpdateDeviceTokenError> make(Case errorCase);
        Case errorCase() const { return case_; }
        std::string domain() const override { return "UpdateDeviceTokenService.UpdateDeviceTokenError"; }
        long code() const override { return static_cast<long>(case_); }
        std::string localizedDescription() const override;
        friend bool operator==(const UpdateDeviceTokenError& a, const UpdateDeviceTokenError& b) {
            return a.case_ == b.case_;
        }

    private:
        Case case_;
    };

    /// Also takes the factory's shared token client.
    UpdateDeviceTokenService(UpdateDeviceTokenMapper mapper, std::shared_ptr<qmnetwork::QMSession> session);
    virtual ~UpdateDeviceTokenService() = default;

    const UpdateDeviceTokenMapper& mapper() const { return mapper_; }
    void setMapper(UpdateDeviceTokenMapper mapper) { mapper_ = std::move(mapper); }
    const std::shared_ptr<QMDCognitoAuthenticationService>& cognitoAuthenticationService() const {
        return cognitoAuthenticationService_;
    }
    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }
    void setSession(std::shared_ptr<qmnetwork::QMSession> session) { session_ = std::move(session); }

    /// Success with `newToken`, or an UpdateDeviceTokenError: invalidAccessToken (nothing sent,
    /// on the token client's thread) or network (any failed answer, on the main queue). The
    /// service is held weakly until the request goes out: released before, the call ends
    /// without completion. Call it on a service held by a shared pointer.
    virtual void updateDeviceToken(const std::string& oldToken, const std::string& newToken,
                                   foundation::UniqueFunction<void(foundation::Result<std::string>)> completion);

private:
    UpdateDeviceTokenMapper mapper_;
    std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService_;
    std::shared_ptr<qmnetwork::QMSession> session_;
};

}  // namespace quelmodal
