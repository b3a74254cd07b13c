#pragma once
// Secrets that are settings of the build, so that no source holds their values.

#include <string_view>

namespace quelmoapp {

class LocalSecrets {
public:
    LocalSecrets() = delete;
    /// The partner ad-targeting service's access token (QUELMOAPP_YELVO_AUTH_TOKEN; empty by default).
    static std::string_view yelvoAuthToken();
};

}  // namespace quelmoapp
