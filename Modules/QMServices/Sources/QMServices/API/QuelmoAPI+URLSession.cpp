#include <memory>

#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"

namespace qmservices {

namespace {

// The default configuration, without headers of its own: the default headers
// are computed per request instead, since a time-based token copied once
// would stop being valid after its first window.
const foundation::URLSessionConfiguration& quelmoAPIConfiguration() {
    static const auto* configuration =
        new foundation::URLSessionConfiguration(foundation::URLSessionConfiguration::defaultConfiguration());
    return *configuration;
}

}  // namespace

const std::shared_ptr<URLSessionDataLoading>& QuelmoAPI::session() {
    static const auto* shared = new std::shared_ptr<URLSessionDataLoading>(
        std::make_shared<URLSessionDataLoading>(foundation::URLSession::create(quelmoAPIConfiguration()),
                                                [] { return qmnetwork::HttpHeadersGenerator().asDictionary(); }));
    return *shared;
}

}  // namespace qmservices
