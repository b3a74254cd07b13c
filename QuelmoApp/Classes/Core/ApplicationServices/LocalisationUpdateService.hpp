#pragma once
// Reads the over-the-air localisation switch at launch; the configuration
// override screens set it.

#include <memory>
#include <string_view>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace foundation {
class UserDefaults;
}

namespace quelmoapp {

class LocalisationUpdateService : public QMAApplicationService {
public:
    static constexpr std::string_view phraseOTAEnabledKey = "phraseOTAEnabled";

    /// The switch in the standard user defaults; false when absent.
    static bool phraseOTAEnabled();
    static void setPhraseOTAEnabled(bool enabled);

    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;

    /// What the last did-finish-launching read.
    bool phraseOTAEnabledAtLaunch() const { return phraseOTAEnabledAtLaunch_; }

private:
    bool phraseOTAEnabledAtLaunch_ = false;
};

}  // namespace quelmoapp
