/*
 * Brings UTF-8 text into one comparison form and ranks a name against a query in that form.
 * searchForm folds case first, then decomposes, so that accents become separate marks it can drop.
 * matchName compares bytes and folds nothing itself, so both its arguments must already have gone
 * through searchForm.
 */
#include "tools/listing-service/SearchText.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace listingservice {

namespace {

// Letters that decomposition leaves alone but a reader takes for plain ones.
UChar32 plainLetter(UChar32 c, icu::UnicodeString& out) {
    // Only small letters are listed, because searchForm has folded case before it calls this.
    switch (c) {
        case 0x00E6:
            out.append(u"ae");
            return 0;  // æ
        case 0x0153:
            out.append(u"oe");
            return 0;  // œ
        case 0x00F8:
            return u'o';  // ø
        case 0x0142:
            return u'l';  // ł
        case 0x0111:
            return u'd';  // đ
        default:
            return c;
    }
}

}  // namespace

std::string searchForm(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return {};
    auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    source.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return {};

    icu::UnicodeString folded;
    bool pendingBlank = false;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Dropped without noting a blank, so a mark or an invalid byte inside a word does not
        // split it.
        if (u_charType(c) == U_NON_SPACING_MARK || c == 0xFFFD) continue;
        if (!u_isalnum(c)) {
            // The blank is written only before a following letter or digit, so " St. Gallen!"
            // becomes "st gallen".
            pendingBlank = !folded.isEmpty();
            continue;
        }
        if (pendingBlank) folded.append(u' ');
        pendingBlank = false;
        // A 0 means that plainLetter has already appended its two letters.
        if (UChar32 plain = plainLetter(c, folded)) folded.append(plain);
    }
    std::string out;
    folded.toUTF8String(out);
    return out;
}

Match matchName(std::string_view foldedName, std::string_view foldedQuery) {
    if (foldedQuery.empty()) return Match::none;
    if (foldedName == foldedQuery) return Match::exact;
    if (foldedName.starts_with(foldedQuery)) return Match::prefix;
    for (std::size_t blank = foldedName.find(' '); blank != std::string_view::npos;
         blank = foldedName.find(' ', blank + 1)) {
        if (foldedName.substr(blank + 1).starts_with(foldedQuery)) return Match::wordPrefix;
    }
    return Match::none;
}

}  // namespace listingservice
