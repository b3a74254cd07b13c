#pragma once
// Fixed facts of the application that several screens and services share.

#include <array>
#include <string_view>

namespace quelmoapp {

struct QMAApplicationConfiguration {
    /// The languages the application shows, in order of preference.
    static constexpr std::array<std::string_view, 4> supportedLanguages{"en", "de", "fr", "it"};
};

}  // namespace quelmoapp
