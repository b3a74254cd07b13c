#include "Modules/QMUtils/Sources/QMUtils/String+Additions.hpp"

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Text.hpp"

namespace qmutils {

namespace {

template <class Convert>
std::string convertingFirstLetter(std::string_view text, Convert convert) {
    if (text.empty()) return {};
    std::vector<std::string> characters = foundation::characters(text);
    std::string result = convert(characters.front());
    result.append(text.substr(characters.front().size()));
    return result;
}

// The index of the last character canonically equivalent to `character`.
std::optional<std::size_t> lastIndex(const std::vector<std::string>& characters, std::string_view character) {
    for (std::size_t i = characters.size(); i-- > 0;)
        if (foundation::canonicallyEquivalent(characters[i], character)) return i;
    return std::nullopt;
}

}  // namespace

std::string capitalizedFirstLetter(std::string_view text) {
    return convertingFirstLetter(text, [](std::string_view c) { return foundation::uppercased(c); });
}

std::string lowercasedFirstLetter(std::string_view text) {
    return convertingFirstLetter(text, [](std::string_view c) { return foundation::lowercased(c); });
}

std::optional<std::string> removeSubstring(std::string_view text, const std::vector<std::string>& between) {
    if (between.size() != 2) return std::nullopt;
    std::vector<std::string> characters = foundation::characters(text);
    auto opening = lastIndex(characters, between[0]);
    auto closing = lastIndex(characters, between[1]);
    std::string kept;
    if (opening && closing && *opening < *closing) {
        for (std::size_t i = 0; i < characters.size(); ++i)
            if (i < *opening || i > *closing) kept += characters[i];
    } else {
        kept = std::string(text);
    }
    return foundation::trimmingCharacters(kept, foundation::CharacterSet::whitespacesAndNewlines());
}

}  // namespace qmutils
