/*
 * Turns a result list's search, page and listings into the starting state of a map screen and
 * shows it. The constructor only stores what it is given; navigate loads the scene, hands the
 * state to the map controller and presents the navigation controller around it. The root is held
 * weakly, so whether anything appears is settled when navigate runs.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAObjectlistMapSearchCoordinator.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"

namespace quelmoapp {

QMAObjectlistMapSearchCoordinator::QMAObjectlistMapSearchCoordinator(
    const uikit::UIViewControllerPtr& rootViewController, std::shared_ptr<quelmodal::QMDESearchParameter> searchParam,
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> items, std::shared_ptr<quelmodal::QMDTResultPage> resultPage)
    : rootViewController_(rootViewController),
      searchParam_(std::move(searchParam)),
      items_(std::move(items)),
      resultPage_(std::move(resultPage)) {}

void QMAObjectlistMapSearchCoordinator::navigate() {
    foundation::dispatchPreconditionOnMain("QMAObjectlistMapSearchCoordinator.navigate");
    // The storyboard is looked up by name on the next line, so it is registered first.
    registerSearchStoryboardPad();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(QMASearchStoryboardPadName), nullptr);
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(
        storyboard ? storyboard->instantiateViewControllerWithIdentifier(
                         std::string(QMAMapSearchNonRotatingNavigationControllerScene))
                   : nullptr);
    // A missing storyboard, a scene of another class, an empty stack or a first controller of
    // another type all end as a null map, so one check covers them.
    auto map = navigation && !navigation->viewControllers().empty()
                   ? std::dynamic_pointer_cast<QMAMapSearchResultViewController>(navigation->viewControllers().front())
                   : nullptr;
    if (!map) return;
    navigation->setModalTransitionStyle(uikit::UIModalTransitionStyle::coverVertical);
    navigation->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    map->installBackBarButtonItem();
    // Each std::any holds a shared_ptr<QMDEItem>, and a reader has to cast to exactly that type.
    std::vector<std::any> items(items_.begin(), items_.end());
    map->setState(QMAResultScreenState(searchParam_, resultPage_, std::move(items)));
    auto root = rootViewController_.lock();
    auto presenter = root ? root->navigationController() : nullptr;
    if (presenter) presenter->present(navigation, true);
}

}  // namespace quelmoapp
