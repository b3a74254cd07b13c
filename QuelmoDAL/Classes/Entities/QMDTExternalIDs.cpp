#include "QuelmoDAL/Classes/Entities/QMDTExternalIDs.hpp"

#include <optional>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RegularExpression.hpp"
#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"

namespace quelmodal {

namespace {

constexpr std::string_view propertyReferencePattern = R"((?!^.*###\s+$)^[a-z0-9-]{3,80}#.{0,80}#.{0,80}#.{0,80}$)";

// Compiled once: the pattern is constant and a compiled expression may be shared.
const foundation::RegularExpression& propertyReferenceExpression() {
    static const foundation::RegularExpression* expression = [] {
        auto compiled = foundation::RegularExpression::create(propertyReferencePattern);
        if (!compiled) foundation::fatalError("the property reference pattern does not compile");
        return new foundation::RegularExpression(std::move(compiled).value());
    }();
    return *expression;
}

// The pattern read directly for printable ASCII, the text the service sends: there "."
// matches every character, "\\s" only the blank and no line ends. None for other text.
std::optional<bool> printableReferenceShape(std::string_view text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) return std::nullopt;
    }
    // Refused: "###" followed by blanks only, up to the end.
    for (auto at = text.find("###"); at != std::string_view::npos; at = text.find("###", at + 1)) {
        auto rest = text.substr(at + 3);
        if (!rest.empty() && rest.find_first_not_of(' ') == std::string_view::npos) return false;
    }
    // A prefix of 3 to 80 of [a-z0-9-] up to the first "#" (no "#" lies inside it)…
    std::size_t prefix = 0;
    while (prefix < text.size() && ((text[prefix] >= 'a' && text[prefix] <= 'z') ||
                                    (text[prefix] >= '0' && text[prefix] <= '9') || text[prefix] == '-')) {
        ++prefix;
    }
    if (prefix < 3 || prefix > 80 || prefix == text.size() || text[prefix] != '#') return false;
    // …then three parts of at most 80 characters, split by two of the "#" that follow.
    auto rest = text.substr(prefix + 1);
    if (rest.size() > 242) return false;
    for (std::size_t first = rest.find('#'); first != std::string_view::npos && first <= 80;
         first = rest.find('#', first + 1)) {
        for (std::size_t second = rest.find('#', first + 1);
             second != std::string_view::npos && second - first - 1 <= 80; second = rest.find('#', second + 1)) {
            if (rest.size() - second - 1 <= 80) return true;
        }
    }
    return false;
}

}  // namespace

bool hasPropertyReferenceShape(std::string_view reference) {
    if (auto shape = printableReferenceShape(reference)) return *shape;
    return propertyReferenceExpression().firstMatch(reference).has_value();
}

foundation::Result<QMDTExternalIDs> QMDTExternalIDs::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTExternalIDs ids;
    if (auto r = decodeIfPresent(container, ids.propertyReferenceId, "propertyReferenceId"); !r) return r.error();
    if (ids.propertyReferenceId && !hasPropertyReferenceShape(*ids.propertyReferenceId))
        ids.propertyReferenceId.reset();
    if (auto r = decodeIfPresent(container, ids.displayPropertyReferenceID, "displayPropertyReferenceId"); !r)
        return r.error();
    return ids;
}

}  // namespace quelmodal
