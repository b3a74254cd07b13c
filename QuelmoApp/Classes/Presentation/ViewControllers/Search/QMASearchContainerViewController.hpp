#pragma once
// The screen around the search mask that turns it into a search: the
// show-results button under the form shows the live count, and a tap
// completes the mask's parameter with its areas, stores it in the history,
// donates the repeat-last-search shortcut, tracks the event and hands the
// stored parameter to the `search` block. It owns the reset button the tab
// shows, runs a stored search at once when opened for that (flow 2) and hides
// the form for a moment when opened from the start screen (flow 1). Main
// thread only; delayed work holds the container weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"

namespace quelmoapp {

/// The show-results title: the count (at most 1000) in "search.button.showResults.phone", or
/// "search.button.showResults.phone.thousand" from 1001, which stands for more than 1000.
std::string showResultsButtonTitle(std::uint64_t count);

/// The show-results button's grey without a location or while counting.
uikit::UIColor showResultsInactiveColor();

/// How the container was opened: the search tab's form, from the start screen's search bar,
/// or to run a stored search at once.
enum class QMASearchFlow : unsigned long { tab = 0, startScreen = 1, storedSearch = 2 };

class QMASearchContainerViewController : public uikit::UIViewController, public SearchMaskViewControllerDelegate {
public:
    using Search = std::function<void(const coredata::NSManagedObjectID&)>;

    QMASearchContainerViewController();
    explicit QMASearchContainerViewController(uikit::UICoder& coder);
    ~QMASearchContainerViewController() override;

    std::string className() const override { return "QMASearchContainerViewController"; }

    /// The "SearchContainerViewController" scene, with the flow and the stored search to run.
    static std::shared_ptr<QMASearchContainerViewController> load(
        QMASearchFlow flow, const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter);

    // ---- outlets ----
    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UIView> buttonBarContainerView;
    std::weak_ptr<uikit::UIView> buttonBar;
    std::weak_ptr<uikit::UIButton> listSearchButton;
    std::weak_ptr<uikit::UIButton> mapSearchButton;
    std::weak_ptr<uikit::NSLayoutConstraint> mapSearchButtonWidthConstraint;
    std::weak_ptr<uikit::NSLayoutConstraint> listSearchButtonLeadingConstraint;

    /// The mask: the first child when it is one.
    std::shared_ptr<SearchMaskViewController> searchMaskController() const;
    std::uint64_t resultCount() const { return resultCount_; }
    /// Shows the stored parameter's results; by default the spot where the result page is pushed.
    void setSearch(Search search) { search_ = std::move(search); }
    const std::shared_ptr<uikit::UIBarButtonItem>& resetButton() const { return resetButton_; }
    bool isSearchConfigurationChanged() const { return isSearchConfigurationChanged_; }
    QMASearchFlow searchFlow() const { return searchFlow_; }
    void setSearchFlow(QMASearchFlow flow) { searchFlow_ = flow; }
    const std::optional<coredata::NSManagedObjectID>& initialSearchParameterObjectID() const {
        return initialSearchParameterObjectID_;
    }
    void setInitialSearchParameterObjectID(std::optional<coredata::NSManagedObjectID> id) {
        initialSearchParameterObjectID_ = std::move(id);
    }
    /// The mask's kind; rent without a mask.
    QMAChooseType currentChooseType() const;
    bool extendedSearchModeActive() const;
    /// The view that hides the form while a stored search is set up; null when none shows.
    uikit::UIViewPtr coverView() const { return coverView_.lock(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;

    void setResultCount(std::uint64_t count);
    /// The mask has at least one location.
    bool isValidLocation() const;
    /// The show-results button: the mask's areas join its parameter, which is then searched.
    void listSearchAction();
    /// Without a location or polygon the mask shows its no-location error; else the parameter
    /// goes to the history and its stored copy to the `search` block.
    void initiateSearchWithParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    /// Asks for confirmation, then clears the mask.
    void resetSearchMask();
    void resetAction();
    /// The mask switches to that kind; with a parameter it loads it and runs it 0.5 s later.
    void activateBuyTabWithSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    void activateRentTabWithSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    /// Loads a stored parameter under a cover and runs it 0.2 s later; a parameter no longer
    /// stored only removes the cover.
    void activateSearchInstantlyWith(const coredata::NSManagedObjectID& objectID);
    void resetToolbar(bool animated);
    /// Donates the repeat-last-search shortcut.
    void donateInteraction();

    // The mask's count.
    void searchMaskViewController(SearchMaskViewController& mask, std::int64_t resultCountUpdated) override;
    void searchMaskViewControllerWillResetResultsButton(SearchMaskViewController& mask) override;
    void searchMaskViewControllerDidStartPreviewSearch(SearchMaskViewController& mask) override;
    void searchMaskViewControllerDidFinishPreviewSearch(SearchMaskViewController& mask) override;

private:
    std::weak_ptr<QMASearchContainerViewController> weakContainer();
    void registerWithNotificationCenter();
    void setupButtonBar();
    void colourListSearchButton();
    void activateTab(bool rent, const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    uikit::UIViewPtr addCoverView();

    std::uint64_t resultCount_ = 0;
    Search search_;
    std::shared_ptr<uikit::UIBarButtonItem> resetButton_;
    bool isSearchConfigurationChanged_ = false;
    QMASearchFlow searchFlow_ = QMASearchFlow::tab;
    std::optional<coredata::NSManagedObjectID> initialSearchParameterObjectID_;
    std::weak_ptr<uikit::UIView> coverView_;
    std::vector<std::shared_ptr<foundation::NotificationObserverToken>> observers_;
};

}  // namespace quelmoapp
