#pragma once
// Installs, in will-finish-launching, what the shared location provider calls
// about location permission: the tracking of the user's answer and the two
// alerts that lead to the settings when location is off or not allowed.

#include <functional>
#include <memory>
#include <string>

#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace qmcore {
class QMCLocationProvider;
}

namespace quelmoapp {

class QMALocationProviderApplicationService : public QMAApplicationService {
public:
    /// Where the alerts go; null shows nothing.
    using TopViewController = std::function<uikit::UIViewControllerPtr()>;

    /// Over the shared provider and the alerts' top view controller.
    QMALocationProviderApplicationService();
    QMALocationProviderApplicationService(std::shared_ptr<qmcore::QMCLocationProvider> provider,
                                          TopViewController topViewController);

    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                   const foundation::Value& launchOptions) override;

    /// The answer's category: false only for "DeclineInitial" and "DeclineSettingChange".
    static bool isLocationAllowed(const std::string& category);

private:
    static void presentAlert(const TopViewController& topViewController, const std::string& titleKey,
                             const std::string& messageKey, bool offersSettings);

    std::shared_ptr<qmcore::QMCLocationProvider> provider_;
    TopViewController topViewController_;
};

}  // namespace quelmoapp
