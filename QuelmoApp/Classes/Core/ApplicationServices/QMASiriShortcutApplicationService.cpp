#include "QuelmoApp/Classes/Core/ApplicationServices/QMASiriShortcutApplicationService.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

QMASiriShortcutApplicationService::QMASiriShortcutApplicationService(
    SwitchToSearch switchToSearch, std::shared_ptr<quelmodal::QMDObjectService> objectService)
    : switchToSearch_(std::move(switchToSearch)), objectService_(std::move(objectService)) {}

bool QMASiriShortcutApplicationService::applicationContinueUserActivity(
    uikit::UIApplication&, const std::shared_ptr<foundation::NSUserActivity>& userActivity, QMARestorationHandler&) {
    foundation::dispatchPreconditionOnMain("QMASiriShortcutApplicationService.applicationContinueUserActivity");
    if (!userActivity || userActivity->activityType() != QMARepeatLastSearchIntentTypeName) return false;
    const auto objectService = objectService_ ? objectService_ : quelmodal::QMDServiceFactory::objectService();
    if (!objectService) return false;
    const auto history = objectService->loadSearchHistory();
    if (history.empty() || !history.front()) return false;
    const auto& lastSearch = history.front();
    // The shortcut's search may be changed by the search screen; the history keeps its own entry.
    auto clone = quelmodal::QMDESearchParameter::insertCloneOfParameter(lastSearch, lastSearch->managedObjectContext());
    if (!clone) return false;
    auto parameters = std::make_shared<QMAViewControlerInstantiableParameters>();
    parameters->setData(clone);
    if (switchToSearch_) {
        switchToSearch_(parameters);
    } else {
        QMANavigationManager::shared()->switchToSearchViewControllerWith(parameters);
    }
    return true;
}

}  // namespace quelmoapp
