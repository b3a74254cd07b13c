#include "Platform/Foundation/LocalizedString.hpp"

namespace foundation {

std::string NSLocalizedString(std::string_view key, std::string_view) {
    return Bundle::mainBundle()->localizedStringForKey(key);
}

std::string NSLocalizedStringFromTable(std::string_view key, std::string_view tableName, std::string_view) {
    return Bundle::mainBundle()->localizedStringForKey(key, {}, tableName);
}

std::string NSLocalizedStringFromTableInBundle(std::string_view key, std::string_view tableName,
                                               const std::shared_ptr<Bundle>& bundle, std::string_view) {
    return (bundle ? bundle : Bundle::mainBundle())->localizedStringForKey(key, {}, tableName);
}

std::string NSLocalizedStringWithDefaultValue(std::string_view key, std::string_view tableName,
                                              const std::shared_ptr<Bundle>& bundle, std::string_view value,
                                              std::string_view) {
    return (bundle ? bundle : Bundle::mainBundle())->localizedStringForKey(key, value, tableName);
}

}  // namespace foundation
