#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"

#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

DetailPageViewController::DetailPageViewController(std::string advId) : advId_(std::move(advId)) { setTitle(advId_); }

void DetailPageViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    view()->setBackgroundColor(quelmoWhite());
}

}  // namespace quelmoapp
