#pragma once
// The contact form: a form of the form engine over the description chosen for
// its listings, prefilled with the user's last personal data. Sending
// validates, saves the personal data, checks the network and sends one
// inquiry per listing as one batch; success marks the listings as contacted
// through the form and tracks one lead per inquiry.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContactFormPreview.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/ContactedTableHeaderView.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/WatchlistNudgePresenter.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/ContactFormViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadView.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

/// Posted after a successful send; the object is the form.
inline constexpr std::string_view didSendContactForm = "didSendContactForm";

class QMAContactFormViewController : public qmuiviewcontrollers::QMUIVCFormViewController,
                                     public qmuiviewcontrollers::QMUIVCContactFormPreviewViewControllerDelegate {
public:
    QMAContactFormViewController() : QMUIVCFormViewController(uikit::UITableViewStyle::grouped) {}
    explicit QMAContactFormViewController(uikit::UICoder& coder)
        : QMUIVCFormViewController(coder, uikit::UITableViewStyle::grouped) {}

    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items() const { return items_; }
    const std::shared_ptr<ContactFormViewModel>& viewModel() const { return viewModel_; }
    bool embeddedMode() const { return embeddedMode_; }
    void setEmbeddedMode(bool mode) { embeddedMode_ = mode; }
    void setCompletionHandler(std::function<void(bool)> handler) { completionHandler_ = std::move(handler); }
    bool isNonFavouritedItem() const { return isNonFavouritedItem_; }
    const std::shared_ptr<SellerLeadView>& sellerLeadView() const { return sellerLeadView_; }
    /// Made on first use.
    const std::shared_ptr<WatchlistNudgePresenter>& watchlistNudgePresenter();
    /// The paused-listing header, while the table shows it.
    const std::shared_ptr<ContactedTableHeaderView>& contactedView() const { return contactedView_; }
    /// Whether the device is online; the shared reachability unless replaced.
    void setConnectionAvailable(std::function<bool()> check) { connectionAvailable_ = std::move(check); }

    /// Stores the listings (nothing for the same list) and loads the form for them.
    void setupWithItems(std::vector<std::shared_ptr<quelmodal::QMDEItem>> items);
    void sendFormAction();
    /// Builds the view model and installs the prefilled form.
    void loadContactFormData();
    void cancelAction();

    void controllerDidDeleteViewModel(qmuiviewcontrollers::QMUIVCContactFormPreviewViewController& controller,
                                      const qmuiviewcontrollers::QMUIVCContactFormPreviewViewModel& viewModel) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(uikit::CGSize size,
                                  uikit::UIViewControllerTransitionCoordinator& coordinator) override;
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;

    void performAction(const std::string& action,
                       const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>& fromRow) override;
    void beforeDisplayConfigureCell(uikit::UITableViewCell& cell,
                                    const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>& forRow) override;
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView& tableView,
                                                    const uikit::IndexPath& indexPath) override;
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView& tableView, long section) override;
    /// The note section (whose rows show nothing) shows no footer either: the screen around the
    /// form carries the terms and privacy links.
    uikit::UIViewPtr tableViewViewForFooterInSection(uikit::UITableView& tableView, long section) override;
    uikit::CGFloat tableViewHeightForFooterInSection(uikit::UITableView& tableView, long section) override;
    bool tableViewShouldHighlightRowAtIndexPath(uikit::UITableView& tableView,
                                                const uikit::IndexPath& indexPath) override;

    /// The advertiser lines' row height for `width`.
    uikit::CGFloat contactRowHeight(uikit::CGFloat width) const;

private:
    std::shared_ptr<QMAContactFormViewController> self() const;
    void showValidationAlert();
    void sendForm();
    void markItemsAsContacted();
    void showSendFormDataSuccess(const std::vector<std::string>& ids);
    void showSendFormDataFailure();
    void trackContactFormLeadSent(const std::vector<std::string>& techLeadIds, const std::string& sellerLeadValue);
    void leaveAfterConfirmation();
    void updateContactedView();
    void initializeSellerLeadiew();
    bool isNoteSection(long section) const;

    std::vector<std::shared_ptr<quelmodal::QMDEItem>> items_;
    std::shared_ptr<ContactFormViewModel> viewModel_;
    bool embeddedMode_ = false;
    std::function<void(bool)> completionHandler_;
    bool isNonFavouritedItem_ = false;
    std::shared_ptr<SellerLeadView> sellerLeadView_;
    std::shared_ptr<WatchlistNudgePresenter> watchlistNudgePresenter_;
    std::shared_ptr<ContactedTableHeaderView> contactedView_;
    std::function<bool()> connectionAvailable_;
};

}  // namespace quelmoapp
