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
    // One iterator of each kind per thread: building one loads and compiles its rules, which
    // costs more than breaking a label's text. A nested use (a visit breaking text again)
    // gets an iterator of its own.
    thread_local std::unique_ptr<icu::BreakIterator> kept[2];
    thread_local bool busy[2] = {false, false};
    auto& slot = kept[lines ? 1 : 0];
    std::unique_ptr<icu::BreakIterator> own;
    const bool reuse = !busy[lines ? 1 : 0];
    if (!reuse || !slot) {
        own.reset(lines ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
                        : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !own) {
            utext_close(text);
            return false;
        }
        if (reuse) slot = std::move(own);
    }
    icu::BreakIterator* it = reuse ? slot.get() : own.get();
    struct Busy {
        bool* flag;
        ~Busy() {
            if (flag) *flag = false;
        }
    } mark{reuse ? &busy[lines ? 1 : 0] : nullptr};
    if (reuse) busy[lines ? 1 : 0] = true;
    it->setText(text, status);
    if (U_FAILURE(status)) {
        utext_close(text);
        return false;
    }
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
