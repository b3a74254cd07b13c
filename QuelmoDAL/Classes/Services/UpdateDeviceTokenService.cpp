#include "QuelmoDAL/Classes/Services/UpdateDeviceTokenService.hpp"

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "QuelmoDAL/Classes/Services/QMDCognitoAuthenticationService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmodal {

namespace {

struct DeviceTokenMoveBody {
    std::string newToken;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("newToken", &DeviceTokenMoveBody::newToken));
    }
};

}  // namespace

std::vector<UpdateDeviceTokenMapper::EntityType> UpdateDeviceTokenMapper::convert(
    const std::optional<ResponseType>&, const std::optional<foundation::URL>&) const {
    return {EntityType{}};
}

std::optional<std::string> UpdateDeviceTokenResponse::newIdentifier() const {
    if (body.empty()) return std::nullopt;
    return body.front().newIdentifier;
}

std::optional<std::string> UpdateDeviceTokenResponse::oldIdentifier() const {
    if (body.empty()) return std::nullopt;
    return body.front().oldIdentifier;
}

std::shared_ptr<const UpdateDeviceTokenService::UpdateDeviceTokenError>
UpdateDeviceTokenService::UpdateDeviceTokenError::make(Case errorCase) {
    return std::make_shared<const UpdateDeviceTokenError>(errorCase);
}

std::string UpdateDeviceTokenService::UpdateDeviceTokenError::localizedDescription() const {
    switch (case_) {
        case Case::invalidData:
            return "invalidData";
        case Case::invalidAccessToken:
            return "invalidAccessToken";
        case Case::network:
            return "network";
    }
    return {};
}

UpdateDeviceTokenService::UpdateDeviceTokenService(UpdateDeviceTokenMapper mapper,
                                                   std::shared_ptr<qmnetwork::QMSession> session)
    : mapper_(std::move(mapper)),
      cognitoAuthenticationService_(QMDServiceFactory::cognitoAuthenticationService()),
      session_(std::move(session)) {}

void UpdateDeviceTokenService::updateDeviceToken(
    const std::string& oldToken, const std::string& newToken,
    foundation::UniqueFunction<void(foundation::Result<std::string>)> completion) {
    using Error = UpdateDeviceTokenError;
    std::weak_ptr<UpdateDeviceTokenService> weakSelf = weak_from_this();
    cognitoAuthenticationService_->retrieveAccessToken(
        [weakSelf, oldToken, newToken, completion = std::move(completion)](
            const std::optional<std::string>& tokenType, const std::optional<std::string>& token) mutable {
            if (!tokenType || !token) return completion(Error::make(Error::Case::invalidAccessToken));
            qmnetwork::HttpResource<UpdateDeviceTokenResponse> resource(
                qmnetwork::HttpEndpoint::updateToken(oldToken),
                qmnetwork::HttpMethod<DeviceTokenMoveBody>::put(DeviceTokenMoveBody{newToken}),
                foundation::JSONEncoder(), qmnetwork::AuthorizationHeader(*tokenType, *token));
            auto self = weakSelf.lock();
            if (!self) return;
            self->session_->load<UpdateDeviceTokenResponse>(
                resource, [newToken, completion = std::move(completion)](
                              foundation::Result<UpdateDeviceTokenResponse> result) mutable {
                    foundation::DispatchQueue::main()->async(
                        [ok = static_cast<bool>(result), newToken, completion = std::move(completion)]() mutable {
                            if (ok) return completion(newToken);
                            completion(Error::make(Error::Case::network));
                        });
                });
        });
}

}  // namespace quelmodal
