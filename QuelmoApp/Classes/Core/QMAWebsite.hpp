#pragma once
// The listing service's public web site: its host for the environment the
// user selected (the test site when the environment selector says "TEST").

#include <memory>
#include <string>
#include <string_view>

namespace foundation {
class UserDefaults;
}

namespace quelmoapp {

struct QMAWebsite {
    static constexpr std::string_view productionHost = "www.quelmo.test";
    static constexpr std::string_view testHost = "test.quelmo.test";

    /// The host of the site for the environment stored in `defaults` (the standard defaults when null).
    static std::string host(const std::shared_ptr<foundation::UserDefaults>& defaults = nullptr);
};

}  // namespace quelmoapp
