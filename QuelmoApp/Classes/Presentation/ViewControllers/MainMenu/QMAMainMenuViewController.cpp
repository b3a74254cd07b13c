#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr QMAMainMenuViewController::instance() {
    return inNavigationController(std::make_shared<QMAMainMenuViewController>(), "search.tab.moresection.short");
}

}  // namespace quelmoapp
