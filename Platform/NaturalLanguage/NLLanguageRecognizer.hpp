#pragma once
// Recognition of a text's language from a word-frequency model of English,
// German, French and Italian (the frequency lists of NaturalLanguage.bundle).
// Each word scores its log frequency in every language; the dominant language
// is the one with the best total, unless the text gives no evidence (no word of
// any list) or its words split between two languages (a mixed text): then the
// language is undetermined. A recognizer is used by one thread at a time.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace naturallanguage {

struct NLLanguage {
    std::string rawValue;

    static NLLanguage english() { return {"en"}; }
    static NLLanguage german() { return {"de"}; }
    static NLLanguage french() { return {"fr"}; }
    static NLLanguage italian() { return {"it"}; }
    static NLLanguage undetermined() { return {"und"}; }

    auto operator<=>(const NLLanguage&) const = default;
};

class NLLanguageRecognizer {
public:
    /// The dominant language of `string`, or none for a text without words.
    static std::optional<NLLanguage> dominantLanguageForString(std::string_view string);

    /// Adds the text to what the recognizer has seen since the last reset.
    void processString(std::string_view string);
    /// None before any word; undetermined for a mixed text or words of no known language.
    std::optional<NLLanguage> dominantLanguage() const;
    /// The likeliest languages with their probabilities (summing to 1 over the
    /// model's languages), at most `maxHypotheses`; empty without known words.
    std::map<NLLanguage, double> languageHypotheses(std::size_t maxHypotheses) const;
    void reset();

private:
    std::string text_;
};

}  // namespace naturallanguage
