#include "QuelmoDAL/Classes/Helpers/LocalizedStrings.hpp"

#include "Platform/Foundation/Bundle.hpp"

namespace quelmodal {

std::string localizedString(std::string_view key) {
    std::string text = foundation::Bundle::mainBundle()->localizedStringForKey(key);
    if (text != key) return text;
    if (auto resources = foundation::Bundle::named("QuelmoDAL")) return resources->localizedStringForKey(key);
    return text;
}

}  // namespace quelmodal
