#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr SearchHostingController::instance() {
    return inNavigationController(std::make_shared<SearchHostingController>(), "search.tab.explore.short");
}

}  // namespace quelmoapp
