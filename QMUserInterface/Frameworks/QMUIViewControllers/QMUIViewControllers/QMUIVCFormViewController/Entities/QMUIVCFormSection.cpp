/*
 * Builds a section from its dictionary: title keys first, then the header and footer blocks, then
 * the rows that suit the device's language. Blocks and rows get a link back to the section, which
 * must therefore already be owned by a shared pointer. The first block or row that fails ends the
 * parse with false.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormSection.hpp"

#include "Platform/Foundation/Locale.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

/// The first two characters of the device's first preferred language ("de" for "de-CH").
std::string preferredLanguagePrefixOfDevice() {
    auto languages = foundation::Locale::preferredLanguages();
    if (languages.empty()) return {};
    return languages.front().substr(0, 2);
}

}  // namespace

void QMUIVCFormSection::appendRow(const std::shared_ptr<QMUIVCFormRow>& row) {
    // With rows A, B (extended only) and C, rows_ becomes A, C and extendedRows_ A, B, C.
    if (!row->extendedView()) rows_.push_back(row);
    extendedRows_.push_back(row);
}

bool QMUIVCFormSection::parseConfigurationData(const foundation::Value::Dictionary& configurationData) {
    headerKey_ = rowvalues::optionalTextForKey(configurationData, "HeaderLabelKey");
    footerKey_ = rowvalues::optionalTextForKey(configurationData, "FooterLabelKey");
    // Throws std::bad_weak_ptr if no shared pointer owns the section.
    auto self = shared_from_this();
    for (auto [key, block] : {std::pair{"Header", &header_}, std::pair{"Footer", &footer_}}) {
        const auto* dictionary = configurationData[key].asDictionary();
        // An absent block is allowed; a present one that fails to parse is not.
        if (!dictionary) continue;
        auto made = makeFormConfigurationEntity<QMUIVCFormHeader>(*dictionary);
        if (!made) return false;
        made->setSection(self);
        *block = std::move(made);
    }
    const auto* rowDictionaries = configurationData["Rows"].asArray();
    // A section without rows is valid.
    if (!rowDictionaries) return true;
    const std::string language = preferredLanguagePrefixOfDevice();
    for (const auto& element : *rowDictionaries) {
        const auto* dictionary = element.asDictionary();
        if (!dictionary) return false;
        auto row = makeFormConfigurationEntity<QMUIVCFormRow>(*dictionary);
        if (!row) return false;
        row->setSection(self);
        if (row->supportedLanguages().empty()) {
            appendRow(row);
            continue;
        }
        // Each matching language appends the row, as the description lists it; a
        // description names a language once per row.
        for (const auto& supported : row->supportedLanguages()) {
            // The match is exact and case-sensitive: on a "de-CH" device "de" fits, "DE" does not.
            if (supported->isoCode() == language) appendRow(row);
        }
    }
    return true;
}

}  // namespace qmuiviewcontrollers
