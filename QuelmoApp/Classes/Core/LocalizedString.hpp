#pragma once
// A text that arrives in up to four languages inside remote-configuration
// documents, and the rule that picks the one to show.

#include <optional>
#include <string>

#include "Platform/Foundation/Coder.hpp"

namespace quelmoapp {

struct LocalizedString {
    std::optional<std::string> de{};
    std::optional<std::string> en{};
    std::optional<std::string> fr{};
    std::optional<std::string> it{};

    /// The text of the application language; absent when that text is absent
    /// (English only for a language none of the four fields names).
    std::optional<std::string> stringForPreferredLanguage() const;
    /// The two-letter code of the language the application shows.
    static std::string applicationLanguage();

    /// A JSON object: each member is read on its own, and one that is missing,
    /// null or no text leaves its field absent without failing the value.
    static foundation::Result<LocalizedString> decode(foundation::Decoder& decoder);
    void encode(foundation::Encoder& encoder) const;

    friend bool operator==(const LocalizedString&, const LocalizedString&) = default;
};

}  // namespace quelmoapp
