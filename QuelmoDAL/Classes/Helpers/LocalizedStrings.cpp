#include "QuelmoDAL/Classes/Helpers/LocalizedStrings.hpp"

#include <mutex>

#include "Platform/Foundation/Bundle.hpp"

namespace quelmodal {

namespace {

// Finding the library's bundle reads folders and its Info.plist; mapping a page of listings asks for
// hundreds of texts, so the bundle, once found, is kept.
std::shared_ptr<foundation::Bundle> dataLayerResourceBundle() {
    static std::mutex mutex;
    static auto* kept = new std::shared_ptr<foundation::Bundle>();
    std::lock_guard lock(mutex);
    if (!*kept) *kept = foundation::Bundle::named("QuelmoDAL");
    return *kept;
}

}  // namespace

std::string localizedString(std::string_view key) {
    std::string text = foundation::Bundle::mainBundle()->localizedStringForKey(key);
    if (text != key) return text;
    if (auto resources = dataLayerResourceBundle()) return resources->localizedStringForKey(key);
    return text;
}

}  // namespace quelmodal
