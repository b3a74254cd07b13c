#pragma once
// Starts the partner ad-targeting SDK once per cold launch with the partner
// token, the application language and the system opt-out method.

#include <functional>
#include <string>

#include "PLXconnect/PLXSDKManager.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace quelmoapp {

class YelvoConfig {
public:
    /// The SDK call `configure` makes: token, language code, opt-out method.
    using Setup =
        std::function<void(const std::string& token, const std::string& langCode, plxconnect::OptoutMethod optout)>;

    YelvoConfig() = delete;
    /// Sets up the shared partner SDK for the current locale.
    static void configure();
    /// The same through `setup` for `locale`.
    static void configure(const Setup& setup, const foundation::Locale& locale);
    /// "en", "de", "fr" or "it": the application language of `locale`; any other language is "en".
    static std::string languageCode(const foundation::Locale& locale);
};

}  // namespace quelmoapp
