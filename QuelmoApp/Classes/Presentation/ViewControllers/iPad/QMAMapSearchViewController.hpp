#pragma once
// The tablet's search tab: the result map in the main area and, in the flap
// beside it, the search form of the setup pane (or, on the watchlist, alerts
// and insertion tabs, that tab's own pages). The layout is scene
// "QMAMapSearchViewController" of storyboard "SearchStoryboard_iPad": each
// area holds a navigation controller, the main one starting with the map side.
// Main thread only.

#include <functional>
#include <memory>
#include <string_view>

#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"

namespace quelmoapp {

class QMAMapSearchResultViewController;
class QMASearchViewController;

inline constexpr std::string_view QMAMapSearchErrorLog = "MapSearchErrorLog";

class QMAMapSearchViewController : public qmuiviewcontrollers::QMUIVCFlapViewController {
public:
    QMAMapSearchViewController() = default;
    explicit QMAMapSearchViewController(uikit::UICoder& coder) : QMUIVCFlapViewController(coder) {}
    std::string className() const override { return "QMAMapSearchViewController"; }

    /// The main area when it is a navigation controller; otherwise null, and the log says what it is.
    std::shared_ptr<uikit::UINavigationController> mainNavigationController() const;
    /// The flap area when it is a navigation controller; otherwise null, logged.
    std::shared_ptr<uikit::UINavigationController> flapNavigationController() const;
    /// The main navigation controller's first page when it is the map side; otherwise null, logged.
    std::shared_ptr<QMAMapSearchResultViewController> resultViewController() const;
    /// The flap navigation controller's first page.
    uikit::UIViewControllerPtr setupViewController() const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;
};

/// The flap's pane of the search tab: hosts the search screen its provider makes.
class QMAMapSearchSetupViewController : public uikit::UIViewController {
public:
    using SearchViewControllerProvider = std::function<std::shared_ptr<QMASearchViewController>()>;

    QMAMapSearchSetupViewController();
    /// Installs the default provider: scene "SearchViewController" of "SearchStoryboard_iPhone".
    explicit QMAMapSearchSetupViewController(uikit::UICoder& coder);
    std::string className() const override { return "QMAMapSearchSetupViewController"; }

    /// Takes effect when the view loads.
    void setSearchViewControllerProvider(SearchViewControllerProvider provider) {
        searchViewControllerProvider_ = std::move(provider);
    }
    /// The first child when it is a search screen.
    std::shared_ptr<QMASearchViewController> searchViewController() const;

    void loadView() override;
    void viewDidLoad() override;
    void refreshAction();
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;

    std::weak_ptr<uikit::UIBarButtonItem> refreshBarButtonItem;
    std::weak_ptr<uikit::UIView> containerView;

private:
    void installSearchViewController();

    SearchViewControllerProvider searchViewControllerProvider_;
    std::shared_ptr<uikit::UIBarButtonItem> refreshButton_;
};

/// On a tablet: the initial navigation controller of "SearchStoryboard_iPad", its map search taking
/// `phoneNavigation` for the flap. On a phone: `phoneNavigation` itself.
uikit::UIViewControllerPtr tabLayoutWithPhoneNavigationController(
    const std::shared_ptr<uikit::UINavigationController>& phoneNavigation);

}  // namespace quelmoapp
