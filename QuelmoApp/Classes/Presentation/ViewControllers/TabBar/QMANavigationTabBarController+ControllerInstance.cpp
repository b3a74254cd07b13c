// How the navigation manager finds the page of a tab.

#include <vector>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"

namespace quelmoapp {

namespace {

// The first page of each tab that is a navigation controller with pages, in tab order.
std::vector<uikit::UIViewControllerPtr> tabFirstPages(const uikit::UITabBarController& tabs) {
    std::vector<uikit::UIViewControllerPtr> pages;
    for (const auto& controller : tabs.viewControllers()) {
        auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(controller);
        if (navigation && !navigation->viewControllers().empty())
            pages.push_back(navigation->viewControllers().front());
    }
    return pages;
}

void popPageStackToFirstPage(const uikit::UIViewControllerPtr& page) {
    if (!page) return;
    if (auto navigation = page->navigationController()) navigation->popToRootViewController(false);
}

// The search tab's page is the legacy search page or the start screen, whichever the flag chose:
// a lookup of either finds it.
bool isSearchPageType(const QMAViewControllerClass& type) {
    return type == viewControllerClass<QMASearchViewController>() || type == viewControllerClass<SearchHostingController>();
}

bool tabHoldsType(std::size_t index, const QMAViewControllerClass& type) {
    auto tab = tabBarItemIndexFromRawValue(static_cast<long>(index));
    if (tab == TabBarItemIndex::search && isSearchPageType(type)) return true;
    return tab && controllerType(*tab) == type;
}

}  // namespace

uikit::UIViewControllerPtr QMANavigationTabBarController::controllerInstance(const QMAViewControllerClass& type,
                                                                             bool shouldSwitchToIt) {
    foundation::dispatchPreconditionOnMain("QMANavigationTabBarController::controllerInstance");
    const auto pages = tabFirstPages(*this);
    if (qmcore::isPhone()) {
        for (std::size_t index = 0; index < pages.size(); ++index) {
            if (!type.isKindOfClass || !type.isKindOfClass(*pages[index])) continue;
            if (shouldSwitchToIt) {
                setSelectedIndex(index);
                popPageStackToFirstPage(pages[index]);
            }
            return pages[index];
        }
        for (auto tab : allTabBarItemIndexes) {
            const auto index = static_cast<std::size_t>(rawValue(tab));
            if (!tabHoldsType(index, type)) continue;
            if (shouldSwitchToIt) {
                setSelectedIndex(index);
                if (index < pages.size()) popPageStackToFirstPage(pages[index]);
            }
            return index < pages.size() ? pages[index] : nullptr;
        }
        return nullptr;
    }
    if (qmcore::isPad()) {
        // On a tablet a tab's page lives in the flap area of its map search: the flap's first page
        // (watchlist, alerts, insertion) or the first child of that page (the search set-up's search page).
        for (std::size_t index = 0; index < pages.size() && index <= 4; ++index) {
            if (!tabHoldsType(index, type)) continue;
            if (shouldSwitchToIt) setSelectedIndex(index);
            auto search = std::dynamic_pointer_cast<QMAMapSearchViewController>(pages[index]);
            auto flap = search ? search->flapAreaViewController() : nullptr;
            if (!flap || flap->children().empty()) continue;
            auto first = flap->children().front();
            if (type.isKindOfClass && type.isKindOfClass(*first)) {
                setSelectedIndex(index);
                popPageStackToFirstPage(first);
                return first;
            }
            auto inner = first->children().empty() ? nullptr : first->children().front();
            if (inner && type.isKindOfClass && type.isKindOfClass(*inner)) {
                setSelectedIndex(index);
                popPageStackToFirstPage(first);
                popPageStackToFirstPage(inner);
                return inner;
            }
        }
    }
    return nullptr;
}

}  // namespace quelmoapp
