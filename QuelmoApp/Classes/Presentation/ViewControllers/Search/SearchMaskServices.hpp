#pragma once
// The search mask's two per-screen services: the configuration service puts
// the header of the mask's mode above the form, names the extended-search
// button and hides the navigation bar; the tracking service sends the
// media-group page view of the search page. Both hold the mask weakly and do
// nothing once it is gone.

#include <memory>

#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"

namespace quelmoapp {

class SearchMaskViewController;
enum class SearchMaskOperationalMode : std::int64_t;

/// The header for a mode: the search header for 0; none for others (the alert editor's header
/// comes with the saved-search screens).
uikit::UIViewControllerPtr searchMaskHeaderViewController(SearchMaskOperationalMode mode);

/// The navigation controller whose bar the mask hides: its parent's on a phone, its
/// great-grandparent's on a tablet.
std::shared_ptr<uikit::UINavigationController> searchMaskBarNavigationController(const uikit::UIViewController& mask);

/// The table header's height: the header's compressed fitting height at the table's width plus
/// half the status bar's offset. Shown stacks change it (the notice, then the title).
void fitSearchMaskHeaderHeight(SearchMaskViewController& mask);

class SearchMaskConfigurationService final : public QMAViewControllerService {
public:
    explicit SearchMaskConfigurationService(std::weak_ptr<SearchMaskViewController> controller)
        : controller_(std::move(controller)) {}
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;

private:
    std::weak_ptr<SearchMaskViewController> controller_;
};

class SearchMaskTrackingService final : public QMAViewControllerService, public QMATrackablePage {
public:
    explicit SearchMaskTrackingService(std::weak_ptr<SearchMaskViewController> controller)
        : controller_(std::move(controller)) {}
    void viewDidAppear() override;
    /// The search page adds no parameters of its own.
    QMAGtmParameters addAdditionalPageSpecificGtmTrackingParameters(QMAGtmTrackingManagerUsage,
                                                                    QMAGtmParameters) override {
        return {};
    }

private:
    std::weak_ptr<SearchMaskViewController> controller_;
};

}  // namespace quelmoapp
