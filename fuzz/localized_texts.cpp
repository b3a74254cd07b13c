// The application's localized texts: a strings table file (text or property
// list) or a plural strings table ("stringsdict"), as the bundles read them;
// the first byte chooses which the rest is. Any bytes give a table or none;
// every text and every plural rule formats with the arguments the screens pass,
// in each of the application's languages, or stays plain; never a crash.

#include <array>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/StringsTable.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::FormatArgument;

namespace {

const std::array<foundation::Locale, 4>& languages() {
    static const auto* all =
        new std::array<foundation::Locale, 4>{foundation::Locale("en_CH"), foundation::Locale("de_CH"),
                                              foundation::Locale("fr_CH"), foundation::Locale("it_CH")};
    return *all;
}

void formatLikeTheScreens(const std::string& text) {
    (void)foundation::stringWithFormatOrPlainText(text, {FormatArgument(3), FormatArgument(std::string("Lindmatt"))});
    (void)foundation::stringWithFormatOrPlainText(text, {FormatArgument(std::string("Lindmatt")), FormatArgument(2.5)});
}

void formatPlural(const std::string& rule) {
    for (const auto& language : languages())
        for (long count : {0L, 1L, 2L, 5L, 21L, -1L})
            (void)foundation::stringWithFormat(rule, {FormatArgument(count), FormatArgument(std::string("Lindmatt"))},
                                               language);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const foundation::Data file(data + 1, size - 1);
    const std::string path = quelmofuzz::home() + ((data[0] & 1) ? "/Localizable.stringsdict" : "/Localizable.strings");
    if (!file.writeToFile(path, false)) quelmofuzz::broken("the table file is written");
    if (!(data[0] & 1)) {
        auto entries = foundation::StringsTable::read(path);
        if (!entries) return 0;
        for (const auto& entry : entries.value()) formatLikeTheScreens(entry.second);
        return 0;
    }
    auto rules = foundation::PropertyListSerialization::propertyListWithContentsOfFile(path);
    if (!rules || !rules.value().isDictionary()) return 0;
    for (const auto& entry : *rules.value().asDictionary()) {
        if (auto rule = foundation::pluralFormatOfStringsDictEntry(entry.value)) {
            formatPlural(*rule);
            formatLikeTheScreens(*rule);
        }
    }
    return 0;
}
