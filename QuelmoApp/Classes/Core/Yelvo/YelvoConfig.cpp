#include "QuelmoApp/Classes/Core/Yelvo/YelvoConfig.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "QuelmoApp/Classes/Core/Yelvo/LocalSecrets.hpp"

namespace quelmoapp {

void YelvoConfig::configure() {
    configure(
        [](const std::string& token, const std::string& langCode, plxconnect::OptoutMethod optout) {
            plxconnect::PLXSDKManager::shared()->setup(token, langCode, optout);
        },
        foundation::Locale::current());
}

void YelvoConfig::configure(const Setup& setup, const foundation::Locale& locale) {
    if (!setup) return;
    setup(std::string(LocalSecrets::yelvoAuthToken()), languageCode(locale), plxconnect::OptoutMethod::system);
}

std::string YelvoConfig::languageCode(const foundation::Locale& locale) {
    return std::string(qmutils::rawValue(qmutils::qmLocale(locale)));
}

}  // namespace quelmoapp
