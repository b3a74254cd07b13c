#include "QuelmoApp/Classes/Core/ApplicationServices/LocalisationUpdateService.hpp"

#include "Platform/Foundation/UserDefaults.hpp"

namespace quelmoapp {

bool LocalisationUpdateService::phraseOTAEnabled() {
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(phraseOTAEnabledKey);
}

void LocalisationUpdateService::setPhraseOTAEnabled(bool enabled) {
    foundation::UserDefaults::standardUserDefaults()->setBool(enabled, phraseOTAEnabledKey);
}

bool LocalisationUpdateService::applicationDidFinishLaunchingWithOptions(uikit::UIApplication& /*application*/,
                                                                         const foundation::Value& /*launchOptions*/) {
    phraseOTAEnabledAtLaunch_ = phraseOTAEnabled();
    return true;
}

}  // namespace quelmoapp
