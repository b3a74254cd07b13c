#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr InsertViewController::instance() {
    return inNavigationController(std::make_shared<InsertViewController>(), "search.tab.ads.short");
}

}  // namespace quelmoapp
