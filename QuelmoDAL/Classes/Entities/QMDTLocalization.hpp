#pragma once
// The localized content of a listing: texts, links and attachments per
// language, with the primary language whose entry is the current one. Every
// link and attachment of every language must be sound, the current entry or
// not; only a link's "value" is lenient (a text that forms no URL gives none).

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmodal {

struct ItemText {
    std::optional<std::string> title;
    std::optional<std::string> situation;
    std::optional<std::string> description;

    static foundation::Result<ItemText> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("title", &ItemText::title), field("situation", &ItemText::situation),
                          field("description", &ItemText::description)};
    }
};

struct ItemURL {
    enum class URLType { archilogic, directLink, emonitor, link, virtualTour, youtube };

    URLType type = URLType::link;
    /// Trimmed of blanks and tabs at both ends, then escaped; none when that forms no URL.
    std::optional<foundation::URL> value;
    std::optional<std::string> title;

    static foundation::Result<ItemURL> decode(foundation::Decoder& decoder);
};

/// "ARCHILOGIC", "DIRECT_LINK", "EMONITOR", "LINK", "VIRTUAL_TOUR", "YOUTUBE".
std::string_view rawValue(ItemURL::URLType type);
std::optional<ItemURL::URLType> urlTypeFromRawValue(std::string_view text);

struct QMDTItemAttachment {
    enum class AttachmentType { image, document, movie, plan, offerLogo, salesBrochure };

    std::optional<std::string> title;
    /// The "url" text escaped as sent (not trimmed); required, never empty.
    foundation::URL url;
    std::optional<std::string> description;
    AttachmentType type = AttachmentType::image;

    static foundation::Result<QMDTItemAttachment> decode(foundation::Decoder& decoder);
};

/// "IMAGE", "DOCUMENT", "MOVIE", "PLAN", "OFFER_LOGO", "SALES_BROCHURE".
std::string_view rawValue(QMDTItemAttachment::AttachmentType type);
std::optional<QMDTItemAttachment::AttachmentType> attachmentTypeFromRawValue(std::string_view text);

struct QMDTLocalizationItem {
    std::optional<std::vector<ItemURL>> urls;
    std::optional<ItemText> text;
    std::optional<std::vector<QMDTItemAttachment>> attachments;

    static foundation::Result<QMDTLocalizationItem> decode(foundation::Decoder& decoder);
};

struct QMDTLocalization {
    enum class QMDTPrimaryLocalization { de, en, fr, it };

    QMDTPrimaryLocalization primary = QMDTPrimaryLocalization::de;
    std::optional<QMDTLocalizationItem> de;
    std::optional<QMDTLocalizationItem> en;
    std::optional<QMDTLocalizationItem> fr;
    std::optional<QMDTLocalizationItem> it;
    /// The entry of the primary language. A localization without that entry fails
    /// to decode (data corrupted at "primary"), as every other malformed one does.
    QMDTLocalizationItem currentLocalizationItem;

    static foundation::Result<QMDTLocalization> decode(foundation::Decoder& decoder);
};

/// "de", "en", "fr", "it".
std::string_view rawValue(QMDTLocalization::QMDTPrimaryLocalization language);
std::optional<QMDTLocalization::QMDTPrimaryLocalization> primaryLocalizationFromRawValue(std::string_view text);

}  // namespace quelmodal

template <>
struct foundation::CodingTraits<quelmodal::ItemURL::URLType>
    : foundation::RawValueCodingTraits<quelmodal::ItemURL::URLType,
                                       static_cast<std::string_view (*)(quelmodal::ItemURL::URLType)>(
                                           &quelmodal::rawValue),
                                       &quelmodal::urlTypeFromRawValue> {};
template <>
struct foundation::CodingTraits<quelmodal::QMDTItemAttachment::AttachmentType>
    : foundation::RawValueCodingTraits<quelmodal::QMDTItemAttachment::AttachmentType,
                                       static_cast<std::string_view (*)(quelmodal::QMDTItemAttachment::AttachmentType)>(
                                           &quelmodal::rawValue),
                                       static_cast<std::optional<quelmodal::QMDTItemAttachment::AttachmentType> (*)(
                                           std::string_view)>(&quelmodal::attachmentTypeFromRawValue)> {};
template <>
struct foundation::CodingTraits<quelmodal::QMDTLocalization::QMDTPrimaryLocalization>
    : foundation::RawValueCodingTraits<
          quelmodal::QMDTLocalization::QMDTPrimaryLocalization,
          static_cast<std::string_view (*)(quelmodal::QMDTLocalization::QMDTPrimaryLocalization)>(&quelmodal::rawValue),
          &quelmodal::primaryLocalizationFromRawValue> {};
