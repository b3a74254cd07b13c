#pragma once
// What every section of the listing detail page builds on: a section's view
// model, its cell, and what a cell may ask of the page. The pairing of view
// model and cell is fixed by the view model's tableViewCellForRowAtIndexPath,
// so a cell handed another section's view model is a programming error.

#include <memory>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/IndexPath.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

class DetailPageTableViewCell;

/// Which of the advertiser row's numbers was tapped.
enum class DetailPageAdvertiserPhoneType { contactPerson, viewing };

/// What a section cell may ask of the page (the page controller).
class DetailPageTableViewCellDelegate {
public:
    virtual ~DetailPageTableViewCellDelegate() = default;
    /// The cell's content height changed: the table recomputes its row heights without reloading.
    virtual void cellDidChangeHeight(DetailPageTableViewCell& cell) = 0;
    /// Presents `controller` modally, animated, on behalf of the cell; `sender` is the view tapped.
    virtual void doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr& sender) = 0;
    /// The advertiser row asks to dial the contact person's number or the viewing number.
    virtual void advertiserCell(DetailPageTableViewCell& /*cell*/, DetailPageAdvertiserPhoneType /*didCallListing*/) {}
};

/// A section's view model.
class DetailPageViewModel {
public:
    virtual ~DetailPageViewModel() = default;
    /// The listing the section presents, the one it was created from.
    virtual const std::shared_ptr<quelmodal::QMDEItem>& listing() const = 0;
    /// Dequeues the section's own cell type from `tableView`.
    virtual std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) = 0;
};

using DetailPageViewModelPtr = std::shared_ptr<DetailPageViewModel>;
using DetailPageSections = std::vector<std::vector<DetailPageViewModelPtr>>;

/// A section's cell: laid out in a nib named after its class and dequeued under that name.
class DetailPageTableViewCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    using uikit::UITableViewCell::UITableViewCell;

    /// Held weakly: a cell never owns the page.
    std::shared_ptr<DetailPageTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DetailPageTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Fills the cell; another section's view model stops the program.
    virtual void configureCell(const DetailPageViewModelPtr& with) = 0;

protected:
    /// The view model as the cell's own section type; any other type stops the program with
    /// "Incorrect detail page view model type".
    template <class ViewModel>
    static std::shared_ptr<ViewModel> requireViewModel(const DetailPageViewModelPtr& viewModel) {
        auto typed = std::dynamic_pointer_cast<ViewModel>(viewModel);
        if (!typed) failIncorrectViewModelType();
        return typed;
    }
    /// The cell's separator moved out of sight: no line is drawn under the row.
    void hideSeparator();

private:
    [[noreturn]] static void failIncorrectViewModelType();

    std::weak_ptr<DetailPageTableViewCellDelegate> delegate_;
};

}  // namespace quelmoapp
