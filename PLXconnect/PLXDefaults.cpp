/*
 * Reads and writes the SDK's keywords and opt-out flag straight through the standard user
 * defaults, keeping no copy. The update methods combine the getter and the setter, so they follow
 * the same rules for absent or unusable values.
 */
#include "PLXconnect/PLXDefaults.hpp"

#include "Platform/Foundation/UserDefaults.hpp"

namespace plxconnect {

std::vector<std::string> storedKeywords() {
    auto stored = foundation::UserDefaults::standardUserDefaults()->arrayForKey(defaultsKeys::keywords);
    if (!stored) return {};
    std::vector<std::string> keywords;
    keywords.reserve(stored->size());
    for (const auto& element : *stored) {
        // A mixed array is not picked apart: it reads as no keywords at all.
        const std::string* text = element.asString();
        if (!text) return {};
        keywords.push_back(*text);
    }
    return keywords;
}

std::vector<std::string> PLXDefaults::keywords() { return storedKeywords(); }

void PLXDefaults::setKeywords(const std::vector<std::string>& keywords) {
    foundation::Value::Array array(keywords.begin(), keywords.end());
    foundation::UserDefaults::standardUserDefaults()->set(foundation::Value(std::move(array)), defaultsKeys::keywords);
}

void PLXDefaults::updateKeywords(const std::function<void(std::vector<std::string>&)>& change) {
    // The change works on a copy, and nothing is stored until it returns. A stored mixed array
    // starts as an empty list here and is replaced by the result.
    auto keywords = PLXDefaults::keywords();
    change(keywords);
    setKeywords(keywords);
}

bool PLXDefaults::manualOptout() {
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(defaultsKeys::manualOptout);
}

void PLXDefaults::setManualOptout(bool value) {
    foundation::UserDefaults::standardUserDefaults()->setBool(value, defaultsKeys::manualOptout);
}

void PLXDefaults::updateManualOptout(const std::function<void(bool&)>& change) {
    bool value = manualOptout();
    change(value);
    // Written back even when unchanged, so an absent flag becomes a stored false.
    setManualOptout(value);
}

}  // namespace plxconnect
