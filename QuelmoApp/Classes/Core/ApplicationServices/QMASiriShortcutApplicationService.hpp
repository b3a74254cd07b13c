#pragma once
// Answers the repeat-last-search shortcut: the newest search of the history,
// cloned so the stored entry never changes, opened on the search tab.

#include <functional>
#include <memory>
#include <string_view>

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"

namespace quelmodal {
class QMDObjectService;
}  // namespace quelmodal

namespace quelmoapp {

/// The activity type of the repeat-last-search shortcut: the type name of the intent the search screen donates.
inline constexpr std::string_view QMARepeatLastSearchIntentTypeName = "QMARepeatLastSearchIntent";

class QMASiriShortcutApplicationService : public QMAApplicationService {
public:
    /// Opens the search tab with the given parameters.
    using SwitchToSearch = std::function<void(const QMAViewControlerInstantiableParametersPtr& parameters)>;

    /// Empty or null arguments: the navigation manager and the shared object service.
    explicit QMASiriShortcutApplicationService(SwitchToSearch switchToSearch = {},
                                               std::shared_ptr<quelmodal::QMDObjectService> objectService = nullptr);

    bool applicationContinueUserActivity(uikit::UIApplication& application,
                                         const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                         QMARestorationHandler& restorationHandler) override;

private:
    SwitchToSearch switchToSearch_;
    std::shared_ptr<quelmodal::QMDObjectService> objectService_;
};

}  // namespace quelmoapp
