#pragma once
// The screen around the search mask that turns it into a search: the
// show-results button under the form shows the live count, and a tap
// completes the mask's parameter with its areas, stores it in the history,
// tracks the event and hands the stored parameter to the `search` block.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/CoreData/NSManagedObjectID.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"

namespace quelmoapp {

/// The show-results title: the count (at most 1000) in "search.button.showResults.phone", or
/// "search.button.showResults.phone.thousand" from 1001, which stands for more than 1000.
std::string showResultsButtonTitle(std::uint64_t count);

class QMASearchContainerViewController : public uikit::UIViewController, public SearchMaskViewControllerDelegate {
public:
    using Search = std::function<void(const coredata::NSManagedObjectID&)>;

    std::string className() const override { return "QMASearchContainerViewController"; }

    std::weak_ptr<uikit::UIButton> listSearchButton;
    /// The mask: the first child when it is one.
    std::shared_ptr<SearchMaskViewController> searchMaskController() const;
    std::uint64_t resultCount() const { return resultCount_; }
    /// Shows the stored parameter's results; set by whoever shows the container.
    void setSearch(Search search) { search_ = std::move(search); }

    void viewDidLoad() override;

    void setResultCount(std::uint64_t count);
    /// The mask has at least one location.
    bool isValidLocation() const;
    /// The show-results button: the mask's areas join its parameter, which is then searched.
    void listSearchAction();
    /// Without a location or polygon the mask shows its no-location error; else the parameter
    /// goes to the history and its stored copy to the `search` block.
    void initiateSearchWithParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);

    // The mask's count.
    void searchMaskViewController(SearchMaskViewController& mask, std::int64_t resultCountUpdated) override;
    void searchMaskViewControllerWillResetResultsButton(SearchMaskViewController& mask) override;
    void searchMaskViewControllerDidStartPreviewSearch(SearchMaskViewController& mask) override;
    void searchMaskViewControllerDidFinishPreviewSearch(SearchMaskViewController& mask) override;

private:
    std::uint64_t resultCount_ = 0;
    Search search_;
};

}  // namespace quelmoapp
