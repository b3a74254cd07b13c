#pragma once
// Opens the map for a result list: the map side of the map search, full screen
// over the list in its own portrait navigation controller, with a back button
// and the list's search, page and listings. One per tap of the list's map
// button; it is not kept after `navigate`. Main thread only.

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Async.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmodal {
class QMDEItem;
class QMDESearchParameter;
class QMDTResultPage;
}  // namespace quelmodal

namespace quelmoapp {

class QMAObjectlistMapSearchCoordinator {
public:
    QMAObjectlistMapSearchCoordinator(const uikit::UIViewControllerPtr& rootViewController,
                                      std::shared_ptr<quelmodal::QMDESearchParameter> searchParam,
                                      std::vector<std::shared_ptr<quelmodal::QMDEItem>> items,
                                      std::shared_ptr<quelmodal::QMDTResultPage> resultPage);

    /// Presents the map from the root's navigation controller; without either, nothing.
    void navigate();

    uikit::UIViewControllerPtr rootViewController() const { return rootViewController_.lock(); }
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam() const { return searchParam_; }
    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items() const { return items_; }
    const std::shared_ptr<quelmodal::QMDTResultPage>& resultPage() const { return resultPage_; }
    /// Kept for the caller; the coordinator never calls it.
    void setOnNavigationCompleted(foundation::UniqueFunction<void(std::optional<std::any>)> hook) {
        onNavigationCompleted_ = std::move(hook);
    }

private:
    std::weak_ptr<uikit::UIViewController> rootViewController_;
    foundation::UniqueFunction<void(std::optional<std::any>)> onNavigationCompleted_;
    std::shared_ptr<quelmodal::QMDESearchParameter> searchParam_;
    std::vector<std::shared_ptr<quelmodal::QMDEItem>> items_;
    std::shared_ptr<quelmodal::QMDTResultPage> resultPage_;
};

}  // namespace quelmoapp
