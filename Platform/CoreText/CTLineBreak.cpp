#include "Platform/CoreText/CTLineBreak.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace coretext {

namespace {

// Runs an ICU break iterator over UTF-8 text in place (UText offsets are byte offsets).
template <typename Visit>
bool eachBoundary(std::string_view utf8, bool lines, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return false;
    std::unique_ptr<icu::BreakIterator> it(
        lines ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(text);
        return false;
    }
    it->setText(text, status);
    for (int32_t pos = it->first(); pos != icu::BreakIterator::DONE; pos = it->next()) {
        visit(static_cast<std::size_t>(pos),
              lines && it->getRuleStatus() >= UBRK_LINE_HARD && it->getRuleStatus() < UBRK_LINE_HARD_LIMIT);
    }
    utext_close(text);
    return true;
}

}  // namespace

std::vector<CTBreakOpportunity> lineBreakOpportunities(std::string_view utf8) {
    std::vector<CTBreakOpportunity> result;
    bool ok = eachBoundary(utf8, true, [&](std::size_t offset, bool hard) {
        if (offset > 0) result.push_back({offset, hard && offset < utf8.size()});
    });
    if (!ok || result.empty() || result.back().offset != utf8.size()) result.push_back({utf8.size(), false});
    return result;
}

std::vector<std::size_t> graphemeBoundaries(std::string_view utf8) {
    std::vector<std::size_t> result;
    bool ok = eachBoundary(utf8, false, [&](std::size_t offset, bool) { result.push_back(offset); });
    if (!ok) {
        result.clear();
        for (std::size_t i = 0; i <= utf8.size(); ++i) {
            if (i == utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) result.push_back(i);
        }
    }
    if (result.empty() || result.front() != 0) result.insert(result.begin(), 0);
    if (result.back() != utf8.size()) result.push_back(utf8.size());
    return result;
}

}  // namespace coretext
