/*
 * Decodes a listing's texts, links and attachments per language and picks the entry of the primary
 * language as the current one. Decoding runs from the localization down through its language
 * entries to their links and attachments, and each step returns the first error it meets, so a
 * failure deep inside one language ends the whole decode. The three enumerations convert to and
 * from JSON text through small arrays indexed by enum value, which the coding traits in the header
 * rely on.
 */
#include "QuelmoDAL/Classes/Entities/QMDTLocalization.hpp"

#include <array>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"

namespace quelmodal {

namespace {

using foundation::DecodingError;
using foundation::Result;

// Must keep the order of the URLType cases, since the position is the enum value: directLink is 1
// and so is "DIRECT_LINK".
constexpr std::array<std::string_view, 6> urlTypeTexts{"ARCHILOGIC", "DIRECT_LINK",  "EMONITOR",
                                                       "LINK",       "VIRTUAL_TOUR", "YOUTUBE"};
// Follows the order of the AttachmentType cases in the same way: offerLogo is 4, the index of
// "OFFER_LOGO".
constexpr std::array<std::string_view, 6> attachmentTypeTexts{"IMAGE", "DOCUMENT",   "MOVIE",
                                                              "PLAN",  "OFFER_LOGO", "SALES_BROCHURE"};
// Same order as QMDTPrimaryLocalization. The texts equal the JSON keys under which
// QMDTLocalization::decode reads the language entries.
constexpr std::array<std::string_view, 4> languageTexts{"de", "en", "fr", "it"};

// Shared reverse lookup for the three arrays. N comes from the array, so the loop bound follows
// when a text is added, but E cannot be deduced and has to be named by the caller. The match is
// exact; "DE" finds no language.
template <class E, std::size_t N>
std::optional<E> caseOfLocalizationText(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(ItemURL::URLType type) { return urlTypeTexts[static_cast<std::size_t>(type)]; }
std::optional<ItemURL::URLType> urlTypeFromRawValue(std::string_view text) {
    return caseOfLocalizationText<ItemURL::URLType>(urlTypeTexts, text);
}

std::string_view rawValue(QMDTItemAttachment::AttachmentType type) {
    return attachmentTypeTexts[static_cast<std::size_t>(type)];
}
std::optional<QMDTItemAttachment::AttachmentType> attachmentTypeFromRawValue(std::string_view text) {
    return caseOfLocalizationText<QMDTItemAttachment::AttachmentType>(attachmentTypeTexts, text);
}

std::string_view rawValue(QMDTLocalization::QMDTPrimaryLocalization language) {
    return languageTexts[static_cast<std::size_t>(language)];
}
std::optional<QMDTLocalization::QMDTPrimaryLocalization> primaryLocalizationFromRawValue(std::string_view text) {
    return caseOfLocalizationText<QMDTLocalization::QMDTPrimaryLocalization>(languageTexts, text);
}

// Needs no conversion of its own, so the codingFields table is enough here, unlike the links and
// attachments below.
Result<ItemText> ItemText::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<ItemText>(decoder);
}

Result<ItemURL> ItemURL::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    ItemURL link;
    std::optional<std::string> value;
    // Read as text first, because the URL is only formed after trimming. A failed read still fails
    // the link; only a text that forms no URL is tolerated.
    if (auto r = decodeIfPresent(container, value, "value"); !r) return r.error();
    if (value) {
        // Blanks and tabs go, line breaks stay: a link is pasted, an attachment generated.
        link.value =
            listingDocumentURL(foundation::trimmingCharacters(*value, foundation::CharacterSet::whitespaces()));
    }
    // The qualification is needed: inside this member function a plain decode would find
    // ItemURL::decode and hide the namespace's helper.
    if (auto r = quelmodal::decode(container, link.type, "type"); !r) return r.error();
    if (auto r = decodeIfPresent(container, link.title, "title"); !r) return r.error();
    return link;
}

Result<QMDTItemAttachment> QMDTItemAttachment::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    std::optional<std::string> title;
    if (auto r = decodeIfPresent(container, title, "title"); !r) return r.error();
    std::string text;
    if (auto r = quelmodal::decode(container, text, "url"); !r) return r.error();
    auto url = listingDocumentURL(text);
    // Stricter than a link: an attachment without a usable URL is an error, which names the
    // offending text and the path to it.
    if (!url) {
        return DecodingError::dataCorruptedError("url", container.codingPath(),
                                                 "The attachment's url \"" + text + "\" forms no URL.");
    }
    std::optional<std::string> description;
    if (auto r = decodeIfPresent(container, description, "description"); !r) return r.error();
    AttachmentType type = AttachmentType::image;
    if (auto r = quelmodal::decode(container, type, "type"); !r) return r.error();
    // Built only once every part is sound, because url is not optional and has no meaningful
    // placeholder. The values must follow the member order of the struct.
    return QMDTItemAttachment{std::move(title), std::move(*url), std::move(description), type};
}

Result<QMDTLocalizationItem> QMDTLocalizationItem::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTLocalizationItem item;
    if (auto r = decodeIfPresent(container, item.urls, "urls"); !r) return r.error();
    if (auto r = decodeIfPresent(container, item.text, "text"); !r) return r.error();
    if (auto r = decodeIfPresent(container, item.attachments, "attachments"); !r) return r.error();
    return item;
}

Result<QMDTLocalization> QMDTLocalization::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTLocalization localization;
    if (auto r = quelmodal::decode(container, localization.primary, "primary"); !r) return r.error();
    // All four entries are read whatever the primary language is, so a malformed "it" entry fails
    // a listing whose primary language is "de".
    if (auto r = decodeIfPresent(container, localization.de, "de"); !r) return r.error();
    if (auto r = decodeIfPresent(container, localization.en, "en"); !r) return r.error();
    if (auto r = decodeIfPresent(container, localization.fr, "fr"); !r) return r.error();
    if (auto r = decodeIfPresent(container, localization.it, "it"); !r) return r.error();

    // Points into localization, so the missing-entry check below is written once for all
    // languages. There is no default case: a new language needs its own case here, or current
    // stays null and is dereferenced.
    const std::optional<QMDTLocalizationItem>* current = nullptr;
    switch (localization.primary) {
        case QMDTPrimaryLocalization::de:
            current = &localization.de;
            break;
        case QMDTPrimaryLocalization::en:
            current = &localization.en;
            break;
        case QMDTPrimaryLocalization::fr:
            current = &localization.fr;
            break;
        case QMDTPrimaryLocalization::it:
            current = &localization.it;
            break;
    }
    // There is no fallback to another language: with primary "fr" and only "de" present, decoding
    // fails.
    if (!*current) {
        return DecodingError::dataCorruptedError(
            "primary", container.codingPath(),
            "The primary language \"" + std::string(rawValue(localization.primary)) + "\" has no entry.");
    }
    // A copy, so later changes to the language entry do not reach the current item.
    localization.currentLocalizationItem = **current;
    return localization;
}

}  // namespace quelmodal
