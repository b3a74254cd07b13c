#include "QuelmoApp/Classes/Core/RemoteConfig/FirebaseDataService.hpp"

#include "Platform/Foundation/Text.hpp"

namespace quelmoapp {

std::shared_ptr<const FirebaseDataError> FirebaseDataError::invalidJson() {
    static const auto* const shared =
        new std::shared_ptr<const FirebaseDataError>(std::make_shared<const FirebaseDataError>(Case::invalidJson));
    return *shared;
}

std::shared_ptr<const FirebaseDataError> FirebaseDataError::parsingError(foundation::ErrorPtr decodingError) {
    return std::make_shared<const FirebaseDataError>(Case::parsingError, std::move(decodingError));
}

std::string FirebaseDataError::domain() const { return "QuelmoApp.FirebaseDataError"; }

std::string FirebaseDataError::localizedDescription() const {
    switch (kind_) {
        case Case::invalidJson:
            return "The remote value holds no JSON text.";
        case Case::parsingError:
            break;
    }
    return "The remote value's JSON does not describe the expected document.";
}

std::optional<FirebaseDataError::Case> firebaseDataErrorCase(const foundation::ErrorPtr& error) {
    const auto* dataError = dynamic_cast<const FirebaseDataError*>(error.get());
    if (!dataError) return std::nullopt;
    return dataError->kind();
}

namespace detail {

foundation::Result<foundation::Data> firebaseDataJSON(const quelmodal::QMDFirebaseServiceInterface* dataStore,
                                                      FirebaseDataKeyPath keyPath) {
    if (!dataStore || !keyPath) return foundation::ErrorPtr(FirebaseDataError::invalidJson());
    auto text = (dataStore->*keyPath)();
    if (!text || !foundation::isValidUTF8(*text)) return foundation::ErrorPtr(FirebaseDataError::invalidJson());
    return foundation::Data(std::string_view(*text));
}

}  // namespace detail

}  // namespace quelmoapp
