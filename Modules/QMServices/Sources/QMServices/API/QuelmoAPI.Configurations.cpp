#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.Configurations.hpp"

#include <string>

#include "Modules/Groundwork/Sources/URL+Extensions.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"

namespace qmservices {

namespace {

// The same hosts the REST endpoints use for each environment.
QuelmoAPIConfiguration environment(qmnetwork::QMBaseURL::Environment environment) {
    // The flag selects the host, false for the API and true for accounts. Keep this order: both
    // parameters are URLs, so a swap would still compile.
    return detail::makeConfiguration(
        groundwork::urlFromLiteral("https://" + std::string(qmnetwork::remoteHost(false, environment))),
        groundwork::urlFromLiteral("https://" + std::string(qmnetwork::remoteHost(true, environment))));
}

}  // namespace

namespace detail {

QuelmoAPIConfiguration makeConfiguration(foundation::URL api, foundation::URL account) {
    return QuelmoAPIConfiguration({std::move(api), std::move(account)});
}

}  // namespace detail

const QuelmoAPIConfiguration& QuelmoAPIConfiguration::production() {
    // Never deleted, so references handed out stay valid until the process ends.
    static const auto* configuration =
        new QuelmoAPIConfiguration(environment(qmnetwork::QMBaseURL::Environment::production));
    return *configuration;
}

const QuelmoAPIConfiguration& QuelmoAPIConfiguration::sandbox() {
    static const auto* configuration = new QuelmoAPIConfiguration(environment(qmnetwork::QMBaseURL::Environment::test));
    return *configuration;
}

}  // namespace qmservices
