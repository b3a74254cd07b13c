#include "QuelmoApp/Classes/Core/LocalizedString.hpp"

#include <array>
#include <utility>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoApp/Classes/Core/QMAApplicationConfiguration.hpp"

namespace quelmoapp {

namespace {

// The fields in declaration order: the language choice walks them in this order.
constexpr std::array<std::pair<const char*, std::optional<std::string> LocalizedString::*>, 4> localizedStringFields{{
    {"de", &LocalizedString::de},
    {"en", &LocalizedString::en},
    {"fr", &LocalizedString::fr},
    {"it", &LocalizedString::it},
}};

}  // namespace

std::string LocalizedString::applicationLanguage() {
    const std::string code(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current())));
    for (auto language : QMAApplicationConfiguration::supportedLanguages) {
        if (code.find(language) != std::string::npos) return std::string(language);
    }
    return std::string(QMAApplicationConfiguration::supportedLanguages.front());
}

std::optional<std::string> LocalizedString::stringForPreferredLanguage() const {
    for (const auto& [name, member] : localizedStringFields) {
        if (name == applicationLanguage()) return this->*member;
    }
    return en;
}

foundation::Result<LocalizedString> LocalizedString::decode(foundation::Decoder& decoder) {
    auto container = decoder.container();
    if (!container) return container.error();
    LocalizedString value;
    for (const auto& [name, member] : localizedStringFields) {
        // A member of the wrong type leaves its field absent instead of failing the value.
        auto text = container.value().decodeIfPresent<std::string>(name);
        if (text) value.*member = std::move(text).value();
    }
    return value;
}

void LocalizedString::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    for (const auto& [name, member] : localizedStringFields) {
        if (this->*member) container.encode(*(this->*member), name);
    }
}

}  // namespace quelmoapp
