#pragma once
// The legacy search page, the search tab's first page unless the new start
// screen is on: a plain page whose layout embeds the search container (which
// embeds the search mask). It hands requests from outside (reset, run a
// stored search as rent or buy) to the container, keeps the favourites in
// step with the server whenever the tab shows, hides the navigation bar while
// it shows and runs a pending sweepstake link after a cold start. Main thread
// only.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"

namespace quelmodal {
class QMDESearchParameter;
}

namespace quelmoapp {

class QMASearchContainerViewController;

class QMASearchViewController : public uikit::UIViewController, public QMAViewControlerInstantiable {
public:
    enum class SearchSide { rent, buy };

    QMASearchViewController() = default;
    explicit QMASearchViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    std::string className() const override { return "QMASearchViewController"; }

    /// On a phone the "SearchViewController" scene of "SearchStoryboard_iPhone", titled with the
    /// tab's title, in a new navigation controller; elsewhere the initial navigation controller of
    /// "SearchStoryboard_iPad", the map search.
    static uikit::UIViewControllerPtr instance();

    /// With a stored search as the parameters' data: replaces their action by one that, run
    /// while this page and the search still live and the search has a choice of type, opens
    /// the rent side when that choice contains "rent" and the buy side otherwise. The action
    /// holds both weakly. Other parameters change nothing.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr& parameters) override;

    // ---- outlets ----
    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UIScrollView> tabScrollView;
    std::weak_ptr<uikit::NSLayoutConstraint> containerHeightConstraint;
    std::weak_ptr<uikit::NSLayoutConstraint> containerBottomConstraint;

    /// The embedded container: the first child when it is one.
    const std::shared_ptr<QMASearchContainerViewController>& searchContainerController() const {
        return searchContainerController_;
    }
    /// The container's first child; set directly only by state restoration.
    const std::shared_ptr<SearchMaskViewController>& searchMaskViewController() const {
        return searchMaskViewController_;
    }
    /// The container's kind; rent without a container.
    QMAChooseType currentChooseType() const;
    /// Opens the search screen; by default the navigation manager's switch to the search tab.
    void setShowSearch(std::function<void()> block) { showSearch_ = std::move(block); }
    const std::function<void()>& showSearch() const { return showSearch_; }

    void resetSearchMask();
    void activateRentTabWithSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    void activateBuyTabWithSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    /// The side last opened for a stored search; none before.
    std::optional<SearchSide> activatedSide() const { return activatedSide_; }
    /// The environment suffix of the search title, the mask's rule.
    static std::string searchScreenTitleDebugExtention();
    /// Switches to the search tab without parameters, then cleans the sweepstake link up.
    static void buildUpUniversalDeepLinkSweepstakeForWarmstart();

    bool canBecomeFirstResponder() const override { return true; }
    /// The layout's bottom constraint, which only says where the content ends: the page keeps it.
    void holdContainerBottomConstraint(std::shared_ptr<uikit::NSLayoutConstraint> constraint) {
        containerBottomConstraintHold_ = constraint;
        containerBottomConstraint = constraint;
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void resetToolbar();
    void layoutContainer();

    std::shared_ptr<QMASearchContainerViewController> searchContainerController_;
    std::shared_ptr<SearchMaskViewController> searchMaskViewController_;
    std::function<void()> showSearch_;
    std::shared_ptr<uikit::NSLayoutConstraint> containerBottomConstraintHold_;
    std::optional<SearchSide> activatedSide_;
};

}  // namespace quelmoapp
