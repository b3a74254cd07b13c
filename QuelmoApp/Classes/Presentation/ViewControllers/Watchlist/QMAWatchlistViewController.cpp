#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"

#include "QuelmoApp/Categories/UIViewController+ScrollEdgeColor.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr QMAWatchlistViewController::instance() {
    return tabLayoutWithPhoneNavigationController(
        inNavigationController(std::make_shared<QMAWatchlistViewController>(), "search.tab.watchlist.short"));
}

void QMAWatchlistViewController::viewDidLoad() {
    QMATabPlaceholderPage::viewDidLoad();
    setScrollEdgeColor(*this, quelmoWhite());
}

}  // namespace quelmoapp
