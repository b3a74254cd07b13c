/*
 * Builds the texts shown for a geographic area and maps area types to and from their coded texts.
 * One table serves both directions of that mapping, and the coded text also forms the localisation
 * key of a type's description. The display methods pick the current language first, then tidy its
 * text: one folds repeated names, another strips the bracketed type description.
 */
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"

#include <array>
#include <set>
#include <utility>

#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"
#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Modules/QMUtils/Sources/QMUtils/String+Additions.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Text.hpp"

namespace qmservices {

namespace {

using Type = GeoLocation::GeoLocationType;

// A new enumerator needs a row here: without one, rawValue answers "canton" for it and its own
// text is not recognised on the way back.
constexpr std::array<std::pair<Type, std::string_view>, 7> typeTexts{{
    {Type::canton, "canton"},
    {Type::place, "place"},
    {Type::citydistrict, "citydistrict"},
    {Type::region, "region"},
    {Type::zip, "zip"},
    {Type::country, "country"},
    {Type::cityregion, "cityregion"},
}};

constexpr std::string_view typeKeyPrefix = "search.geoArea.type.";

// The value of the app language of the current locale, read at every call.
template <class T>
const T& inAppLanguage(const Localized<T>& localized) {
    switch (qmutils::qmLocale(foundation::Locale::current())) {
        case qmutils::QMLocale::de:
            return localized.de;
        case qmutils::QMLocale::fr:
            return localized.fr;
        case qmutils::QMLocale::it:
            return localized.it;
        case qmutils::QMLocale::en:
            // English shares the return after the switch, which also covers a value outside the
            // enumerators.
            break;
    }
    return localized.en;
}

// Keeps the first of texts that are equal up to Unicode normalisation, in order.
std::vector<std::string> removingDuplicates(const std::vector<std::string>& texts) {
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (const auto& text : texts) {
        // Only the comparison uses the normalised form; the kept text has its original bytes. An
        // "é" stored as one code point and one stored as "e" plus an accent count as equal.
        if (seen.insert(foundation::precomposedStringWithCanonicalMapping(text)).second) kept.push_back(text);
    }
    return kept;
}

// Every occurrence of `part` taken out, scanning on after each removal.
std::string removingOccurrences(std::string_view text, std::string_view part) {
    std::string result;
    std::size_t position = 0;
    while (position < text.size()) {
        auto found = foundation::range(part, text.substr(position));
        if (!found) break;
        // The match location is relative to the remaining text, not the whole. Removing " [X]"
        // from "A [X] B [X]" appends "A" and moves to 5, then finds the next match at 2, appends "
        // B" and moves to 11, the end.
        result.append(text.substr(position, found->location));
        position += found->upperBound();
    }
    // Adds the tail after the last match; at the very end substr still accepts the position and
    // gives an empty text.
    result.append(text.substr(position));
    return result;
}

}  // namespace

std::string_view rawValue(GeoLocation::GeoLocationType type) {
    for (const auto& [candidate, text] : typeTexts) {
        if (candidate == type) return text;
    }
    return "canton";
}

std::optional<GeoLocation::GeoLocationType> geoLocationTypeFromRawValue(std::string_view text) {
    for (const auto& [type, candidate] : typeTexts) {
        if (candidate == text) return type;
    }
    return std::nullopt;
}

std::string description(GeoLocation::GeoLocationType type) {
    std::string key = std::string(typeKeyPrefix) + std::string(rawValue(type));
    auto resources = moduleBundle();
    if (!resources) return key;
    return resources->localizedStringForKey(key);
}

std::string GeoLocation::name() const {
    auto unique = removingDuplicates(inAppLanguage(names));
    if (unique.empty()) return {};
    std::string shown = unique.front();
    if (unique.size() == 1) return shown;
    shown += " (";
    // Names "Genf", "Genève", "Genf" leave two unique ones and give "Genf (Genève)".
    for (std::size_t i = 1; i < unique.size(); ++i) {
        if (i > 1) shown += ", ";
        shown += unique[i];
    }
    return shown + ")";
}

std::string GeoLocation::currentQM5Name() const { return inAppLanguage(qm5); }

std::string GeoLocation::legacyName() const {
    std::string suffix = " [" + qmutils::capitalizedFirstLetter(description(type)) + "]";
    return removingOccurrences(currentQM5Name(), suffix);
}

}  // namespace qmservices
