#pragma once
// The platform's localized-string lookups over a bundle's strings tables (see
// Bundle::localizedStringForKey): a missing key gives the default value when
// one is given, else the key itself.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"

namespace foundation {

/// The text of `key` in the main bundle's "Localizable" table. The comment is for translators only.
std::string NSLocalizedString(std::string_view key, std::string_view comment = {});
/// The text of `key` in the main bundle's table `tableName`.
std::string NSLocalizedStringFromTable(std::string_view key, std::string_view tableName, std::string_view comment = {});
/// The text of `key` in the table `tableName` of `bundle` (the main bundle when null).
std::string NSLocalizedStringFromTableInBundle(std::string_view key, std::string_view tableName,
                                               const std::shared_ptr<Bundle>& bundle, std::string_view comment = {});
/// As NSLocalizedStringFromTableInBundle, with `value` for a missing key.
std::string NSLocalizedStringWithDefaultValue(std::string_view key, std::string_view tableName,
                                              const std::shared_ptr<Bundle>& bundle, std::string_view value,
                                              std::string_view comment = {});

}  // namespace foundation
