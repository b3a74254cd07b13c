#pragma once
// The three default headers of every REST request: the app version, the
// time-based app token and the user agent.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Modules/QMNetwork/Sources/QMNetwork/UserAgentGenerator.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/Utils.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIDevice.hpp"

namespace qmnetwork {

inline constexpr std::string_view appVersionHeader = "X-App-Version";
inline constexpr std::string_view appIdHeader = "X-App-Id";
inline constexpr std::string_view userAgentHeader = "User-Agent";

struct HttpHeadersGenerator {
    std::shared_ptr<UserAgentGenerator> userAgentGenerator = std::make_shared<UserAgentGenerator>();

    /// The "X-App-Version" text of the running app, formed once per process from the
    /// main bundle and the current device.
    static const std::string& versionField();
    /// "Quelmo/" short version "/" ("iPhone" for the phone idiom, else "iPad") "/iOS/" build
    /// number, "-" for a missing or non-text bundle value.
    static std::string makeVersionField(const foundation::Value::Dictionary& infoDictionary,
                                        uikit::UIUserInterfaceIdiom idiom);

    /// Exactly "X-App-Version", "X-App-Id" (the token of this moment) and "User-Agent",
    /// computed anew at each call.
    HeaderFields asDictionary() const;
    /// The same three fields added to `request` by the add-value rule (a value under a name
    /// present already joins it after a comma), each text moved straight into the request.
    void addTo(foundation::URLRequest& request) const;
    /// addTo of a generator with its own user agent generator, without making one.
    static void addDefaultFields(foundation::URLRequest& request);
};

}  // namespace qmnetwork
