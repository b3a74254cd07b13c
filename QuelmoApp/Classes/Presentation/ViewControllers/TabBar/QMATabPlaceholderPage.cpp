#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMATabPlaceholderPage.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

std::string tabBarItemTitle(std::string_view titleKey) {
    return foundation::capitalized(foundation::NSLocalizedString(titleKey));
}

void QMATabPlaceholderPage::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    view()->setBackgroundColor(quelmoWhite());
}

std::shared_ptr<uikit::UINavigationController> QMATabPlaceholderPage::inNavigationController(
    const std::shared_ptr<QMATabPlaceholderPage>& page, std::string_view titleKey) {
    foundation::dispatchPreconditionOnMain("QMATabPlaceholderPage.instance");
    page->setTitle(tabBarItemTitle(titleKey));
    return uikit::UINavigationController::create(page);
}

}  // namespace quelmoapp
