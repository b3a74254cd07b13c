#pragma once
// The contact form's preview of the listings the user is about to contact: a
// pager with one page per listing (picture, title, details, address) and a
// delete button per page while there is more than one. A deletion is only
// reported: the form decides what to do, and the next model list rebuilds the
// pages. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPageControl.hpp"
#include "Platform/UIKit/UIPageViewController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"

namespace qmuiviewcontrollers {

class QMUIVCContactFormPreviewViewModel {
public:
    QMUIVCContactFormPreviewViewModel(std::string title, std::string details, std::string address,
                                      std::optional<std::string> advID, std::optional<foundation::URL> imageURL)
        : title_(std::move(title)),
          details_(std::move(details)),
          address_(std::move(address)),
          advID_(std::move(advID)),
          imageURL_(std::move(imageURL)) {}
    const std::string& title() const { return title_; }
    const std::string& details() const { return details_; }
    const std::string& address() const { return address_; }
    const std::optional<std::string>& advID() const { return advID_; }
    const std::optional<foundation::URL>& imageURL() const { return imageURL_; }

private:
    std::string title_;
    std::string details_;
    std::string address_;
    std::optional<std::string> advID_;
    std::optional<foundation::URL> imageURL_;
};

inline constexpr std::string_view qmuiVCContactFormPreviewStoryboardName = "QMUIVCContactFormPreviewViewController";

/// One page: a listing's picture and texts.
class QMUIVCContactFormPreviewItemViewController : public uikit::UIViewController {
public:
    explicit QMUIVCContactFormPreviewItemViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    bool isDeleteButtonHidden = false;
    std::weak_ptr<uikit::UIImageView> previewImage;
    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UILabel> detailsLabel;
    std::weak_ptr<uikit::UILabel> addressLabel;
    std::weak_ptr<uikit::UIView> containerView;
    std::weak_ptr<uikit::UIButton> deleteButton;

    const std::optional<QMUIVCContactFormPreviewViewModel>& viewModel() const { return viewModel_; }
    /// Shows the model once the page's view has loaded.
    void setViewModel(std::optional<QMUIVCContactFormPreviewViewModel> model);
    /// The delete button's only target and action afterwards.
    void addDeleteButtonTarget(const std::shared_ptr<foundation::NSObject>& target, const uikit::Selector& action,
                               unsigned long events);
    void awakeFromNib() override;
    /// The rounded corners follow the page when the pager is wider than the page's design.
    void viewDidLayoutSubviews() override;

private:
    void showViewModel();
    void roundCorners();
    std::optional<QMUIVCContactFormPreviewViewModel> viewModel_;
};

class QMUIVCContactFormPreviewViewController;

class QMUIVCContactFormPreviewViewControllerDelegate {
public:
    virtual ~QMUIVCContactFormPreviewViewControllerDelegate() = default;
    virtual void controllerDidDeleteViewModel(QMUIVCContactFormPreviewViewController& controller,
                                              const QMUIVCContactFormPreviewViewModel& viewModel) = 0;
};

class QMUIVCContactFormPreviewViewController : public uikit::UIViewController,
                                               public uikit::UIPageViewControllerDataSource,
                                               public uikit::UIPageViewControllerDelegate {
public:
    explicit QMUIVCContactFormPreviewViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}

    static constexpr std::string_view pageViewControllerSegueId = "pageViewControllerSegue";

    std::shared_ptr<QMUIVCContactFormPreviewViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMUIVCContactFormPreviewViewControllerDelegate> d) { delegate_ = std::move(d); }
    const std::vector<QMUIVCContactFormPreviewViewModel>& viewModels() const { return viewModels_; }
    /// Rebuilds the pages; only once the pager's view has loaded.
    void setViewModels(std::vector<QMUIVCContactFormPreviewViewModel> models);

    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UIPageControl> pageControl;
    const std::shared_ptr<uikit::UIPageViewController>& pageViewController() const { return pageViewController_; }
    const std::vector<uikit::UIViewControllerPtr>& orderedPageViewControllers() const { return pages_; }

    void prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>& sender) override;
    void deleteItemButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    uikit::UIViewControllerPtr pageViewControllerViewControllerBefore(uikit::UIPageViewController& pager,
                                                                      const uikit::UIViewControllerPtr& page) override;
    uikit::UIViewControllerPtr pageViewControllerViewControllerAfter(uikit::UIPageViewController& pager,
                                                                     const uikit::UIViewControllerPtr& page) override;
    void pageViewControllerWillTransitionTo(uikit::UIPageViewController& pager,
                                            const std::vector<uikit::UIViewControllerPtr>& pending) override;
    void pageViewControllerDidFinishAnimating(uikit::UIPageViewController& pager, bool finished,
                                              const std::vector<uikit::UIViewControllerPtr>& previous,
                                              bool transitionCompleted) override;

private:
    void setOrderedPages(std::vector<uikit::UIViewControllerPtr> pages);
    void refreshTitle(std::size_t count);
    long indexOfPage(const uikit::UIViewControllerPtr& page) const;

    std::weak_ptr<QMUIVCContactFormPreviewViewControllerDelegate> delegate_;
    std::vector<QMUIVCContactFormPreviewViewModel> viewModels_;
    std::shared_ptr<uikit::UIPageViewController> pageViewController_;
    long newPageIndex_ = 0;
    std::vector<uikit::UIViewControllerPtr> pages_;
};

/// Registers the pager's storyboard with the view controllers' resource bundle, once.
void registerContactFormPreviewStoryboard();

}  // namespace qmuiviewcontrollers
