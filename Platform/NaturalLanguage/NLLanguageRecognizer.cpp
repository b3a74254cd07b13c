#include "Platform/NaturalLanguage/NLLanguageRecognizer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LogDestination.hpp"

namespace naturallanguage {

namespace {

constexpr std::array<std::string_view, 4> modelLanguageCodes{"en", "de", "fr", "it"};
constexpr std::size_t modelLanguageCount = modelLanguageCodes.size();
// The per-million frequency of a word no list holds, far below any listed word.
constexpr double unlistedWordPerMillion = 0.5;
// A text whose runner-up language wins this share of the top language's words is mixed.
constexpr double mixedTextVoteShare = 0.5;

struct LanguageFrequencyModel {
    // Per word, its per-million frequency in each language (0 when unlisted).
    std::unordered_map<std::string, std::array<double, modelLanguageCount>> frequencies;
};

const LanguageFrequencyModel& languageFrequencyModel() {
    static const auto* model = [] {
        auto* loaded = new LanguageFrequencyModel();  // never destroyed
        auto bundle = foundation::Bundle::named("NaturalLanguage");
        for (std::size_t index = 0; index < modelLanguageCount; ++index) {
            auto path = bundle ? bundle->pathForResource(modelLanguageCodes[index], "words") : std::nullopt;
            std::ifstream file(path.value_or(""));
            if (!file) {
                foundation::writeLogLine("NaturalLanguage: no word list for \"" +
                                         std::string(modelLanguageCodes[index]) +
                                         "\"; that language is never recognised");
                continue;
            }
            std::string line;
            while (std::getline(file, line)) {
                if (line.empty() || line[0] == '#') continue;
                auto tab = line.find('\t');
                if (tab == std::string::npos) continue;
                double perMillion = std::atof(line.c_str() + tab + 1);
                if (perMillion <= 0) continue;
                loaded->frequencies[line.substr(0, tab)][index] = perMillion;
            }
        }
        return loaded;
    }();
    return *model;
}

// Lower-cases ASCII and the Latin-1 capitals (U+00C0–U+00DE but ×) in UTF-8.
std::string latinLowercased(std::string_view word) {
    std::string lowered(word);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        auto byte = static_cast<unsigned char>(lowered[i]);
        if (byte >= 'A' && byte <= 'Z') {
            lowered[i] = static_cast<char>(byte + 32);
        } else if (byte == 0xC3 && i + 1 < lowered.size()) {
            auto next = static_cast<unsigned char>(lowered[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) lowered[i + 1] = static_cast<char>(next + 32);
            ++i;
        }
    }
    return lowered;
}

// Words are runs of letters: ASCII letters and every multi-byte UTF-8 sequence
// except the typographic apostrophe, which splits elisions ("l’homme") like "'".
std::vector<std::string> recognizerWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) words.push_back(latinLowercased(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (std::isalpha(byte)) {
                current += static_cast<char>(byte);
            } else {
                flush();
            }
            ++i;
            continue;
        }
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        auto sequence = text.substr(i, length);
        bool isPunctuation = sequence == "\u2019" || sequence == "\u2018" || sequence == "\u00AB" ||
                             sequence == "\u00BB" || sequence == "\u201C" || sequence == "\u201D" ||
                             sequence == "\u201E" || sequence == "\u2013" || sequence == "\u2014" ||
                             sequence == "\u00A0";
        if (isPunctuation) {
            flush();
        } else {
            current += sequence;
        }
        i += length;
    }
    flush();
    return words;
}

struct LanguageEvidence {
    bool hasWords = false;
    std::array<double, modelLanguageCount> logScores{};
    std::array<std::size_t, modelLanguageCount> votes{};
    std::size_t knownWords = 0;
};

LanguageEvidence weighLanguageEvidence(std::string_view text) {
    LanguageEvidence evidence;
    const auto& model = languageFrequencyModel();
    for (const auto& word : recognizerWords(text)) {
        evidence.hasWords = true;
        auto found = model.frequencies.find(word);
        if (found == model.frequencies.end()) continue;
        ++evidence.knownWords;
        std::size_t best = 0;
        bool tie = false;
        for (std::size_t index = 0; index < modelLanguageCount; ++index) {
            double perMillion = std::max(found->second[index], unlistedWordPerMillion);
            evidence.logScores[index] += std::log(perMillion / 1e6);
            double bestPerMillion = found->second[best];
            if (index == 0) continue;
            if (found->second[index] > bestPerMillion) {
                best = index;
                tie = false;
            } else if (found->second[index] == bestPerMillion) {
                tie = true;
            }
        }
        if (!tie) ++evidence.votes[best];
    }
    return evidence;
}

}  // namespace

std::optional<NLLanguage> NLLanguageRecognizer::dominantLanguageForString(std::string_view string) {
    NLLanguageRecognizer recognizer;
    recognizer.processString(string);
    return recognizer.dominantLanguage();
}

void NLLanguageRecognizer::processString(std::string_view string) {
    if (!text_.empty()) text_ += ' ';
    text_ += string;
}

void NLLanguageRecognizer::reset() { text_.clear(); }

std::optional<NLLanguage> NLLanguageRecognizer::dominantLanguage() const {
    auto evidence = weighLanguageEvidence(text_);
    if (!evidence.hasWords) return std::nullopt;
    if (evidence.knownWords == 0) return NLLanguage::undetermined();
    std::size_t top = static_cast<std::size_t>(
        std::max_element(evidence.logScores.begin(), evidence.logScores.end()) - evidence.logScores.begin());
    for (std::size_t index = 0; index < modelLanguageCount; ++index) {
        if (index == top) continue;
        if (static_cast<double>(evidence.votes[index]) >= mixedTextVoteShare * static_cast<double>(evidence.votes[top]) &&
            evidence.votes[index] > 0) {
            return NLLanguage::undetermined();
        }
    }
    return NLLanguage{std::string(modelLanguageCodes[top])};
}

std::map<NLLanguage, double> NLLanguageRecognizer::languageHypotheses(std::size_t maxHypotheses) const {
    auto evidence = weighLanguageEvidence(text_);
    std::map<NLLanguage, double> hypotheses;
    if (evidence.knownWords == 0 || maxHypotheses == 0) return hypotheses;
    double best = *std::max_element(evidence.logScores.begin(), evidence.logScores.end());
    std::array<double, modelLanguageCount> weights{};
    double total = 0;
    for (std::size_t index = 0; index < modelLanguageCount; ++index) {
        weights[index] = std::exp(evidence.logScores[index] - best);
        total += weights[index];
    }
    std::vector<std::size_t> order(modelLanguageCount);
    for (std::size_t index = 0; index < modelLanguageCount; ++index) order[index] = index;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    for (std::size_t rank = 0; rank < std::min(maxHypotheses, modelLanguageCount); ++rank) {
        hypotheses[NLLanguage{std::string(modelLanguageCodes[order[rank]])}] = weights[order[rank]] / total;
    }
    return hypotheses;
}

}  // namespace naturallanguage
