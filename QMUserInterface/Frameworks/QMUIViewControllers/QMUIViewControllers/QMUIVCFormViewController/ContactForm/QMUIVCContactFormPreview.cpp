/*
 * Shows the listings of a contact form as a swipeable row of cards, each with a picture, three
 * texts and a delete button. The two scenes are built in code and registered as a storyboard,
 * which must happen before the first lookup. setViewModels creates one page for each model and
 * hands the first to the embedded page view controller, which prepare has to catch beforehand. The
 * ordered page list then answers the swipe queries, while the page control's current index decides
 * which page a tap on delete removes.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/ContactForm/QMUIVCContactFormPreview.hpp"

#include <algorithm>
#include <mutex>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIImageService.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceStyleInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// These have the same values as UIKit's UIRectCorner bits, which roundsCorners expects.
constexpr unsigned kPreviewCornerTopLeft = 1u << 0;
constexpr unsigned kPreviewCornerTopRight = 1u << 1;
constexpr unsigned kPreviewCornerBottomLeft = 1u << 2;
constexpr unsigned kPreviewCornerBottomRight = 1u << 3;

std::shared_ptr<foundation::Bundle> contactFormPreviewBundle() { return viewControllersInterfaceBundle(); }

std::shared_ptr<uikit::UIStoryboard> contactFormPreviewStoryboard() {
    // Registering on each lookup costs little, as the work is done only once, and it spares
    // callers from having to register first.
    registerContactFormPreviewStoryboard();
    return uikit::UIStoryboard::storyboardWithName(std::string(qmuiVCContactFormPreviewStoryboardName),
                                                   contactFormPreviewBundle());
}

// The pager: the heading, the page view controller's container and the dots, 190 points high.
void buildContactFormPagerScene(QMUIVCContactFormPreviewViewController& pager, uikit::UIStoryboardSceneBuilder& b) {
    auto root = uikit::UIView::create({0, 0, 390, 190});
    root->setClipsToBounds(true);
    auto title = uikit::UILabel::create({17, 0, 356, 30});
    title->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    title->setFont(interfaceBrandFont(15, uikit::UIFontWeight::semibold));
    title->setTextColor(qmuiutils::quelmoGrey90());
    // The three parts stack without gaps: the heading takes 0 to 30, the container 30 to 166 and
    // the dots 166 to 190. Only the container's height is flexible, so it absorbs any change in
    // the pager's height.
    auto container = uikit::UIView::create({0, 30, 390, 136});
    container->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    auto dots = std::make_shared<uikit::UIPageControl>();
    dots->setFrame({0, 166, 390, 24});
    dots->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleTopMargin);
    dots->setPageIndicatorTintColor(qmuiutils::quelmoGrey20());
    dots->setCurrentPageIndicatorTintColor(qmuiutils::quelmoBlue60());
    // With one listing left the dots disappear, matching the delete button, which is hidden then
    // as well.
    dots->setHidesForSinglePage(true);
    root->addSubview(title);
    root->addSubview(container);
    root->addSubview(dots);
    // The identifier given here is the one prepare compares against; if the two differ, the page
    // view controller is never picked up.
    b.embed(container, "QMUIVCContactFormPageViewController", std::string(pager.pageViewControllerSegueId));
    pager.setView(root);
    // The outlets are weak references, so it is the view tree under root that keeps the heading
    // and the dots alive.
    pager.titleLabel = title;
    pager.pageControl = dots;
}

std::shared_ptr<uikit::UILabel> makePreviewLabel(uikit::CGRect frame, uikit::UIFontWeight weight,
                                                 const uikit::UIColor& color, long lines) {
    auto label = uikit::UILabel::create(frame);
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    label->setFont(interfaceBrandFont(14, weight));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    // The page has a fixed height: a longer title or address ends its last line in an ellipsis, as the
    // card's summary of the listing, whose full text the listing's own page shows.
    label->setLineBreakMode(uikit::NSLineBreakMode::byTruncatingTail);
    label->setMayTruncate(true);
    return label;
}

// A page: the picture on the left, the box of texts on the right (the title on two lines beside
// the delete button), the delete button at its corner.
void buildContactFormPageScene(QMUIVCContactFormPreviewItemViewController& page, uikit::UIStoryboardSceneBuilder&) {
    // The height of 136 equals that of the pager's container, so a page fills it without being
    // stretched.
    auto root = uikit::UIView::create({0, 0, 390, 136});
    root->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    auto picture = std::make_shared<uikit::UIImageView>(uikit::CGRect{17, 8, 120, 120});
    picture->setClipsToBounds(true);
    // The box starts at 137, where the picture ends (17 + 120), so the two read as one card. It
    // ends at 373, which leaves the same margin of 17 on the right of a 390-point page.
    auto box = uikit::UIView::create({137, 8, 236, 120});
    box->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    box->setBackgroundColor(qmuiutils::quelmoGrey0());
    // In page coordinates the title runs from 145 to 321 and stops 8 points short of the delete
    // button at 329. The details start at 58, below the button's lower edge at 52, and can
    // therefore use the full width.
    auto title = makePreviewLabel({8, 6, 176, 40}, uikit::UIFontWeight::semibold, qmuiutils::quelmoGrey90(), 2);
    auto details = makePreviewLabel({8, 50, 220, 20}, uikit::UIFontWeight::regular, qmuiutils::quelmoGrey90(), 1);
    // The box's pale grey leaves the secondary grey just short of legible: the address reads in the
    // text colour, set apart from the title by its weight.
    auto address = makePreviewLabel({8, 74, 220, 40}, uikit::UIFontWeight::regular, qmuiutils::quelmoGrey90(), 2);
    for (const auto& label : {title, details, address}) box->addSubview(label);
    auto remove = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    remove->setFrame({329, 8, 44, 44});
    // The flexible left margin keeps the button at the box's right corner when the page gets
    // wider.
    remove->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    remove->setImage(uikit::UIImage::systemName("xmark"), uikit::UIControlStateNormal);
    remove->setTintColor(qmuiutils::quelmoGrey90());
    remove->setAccessibilityLabel(viewControllersLocalized("button.delete"));
    root->addSubview(picture);
    root->addSubview(box);
    // Added last so that it lies above the box it overlaps and receives the taps.
    root->addSubview(remove);
    page.setView(root);
    page.previewImage = picture;
    page.containerView = box;
    page.titleLabel = title;
    page.detailsLabel = details;
    page.addressLabel = address;
    page.deleteButton = remove;
}

}  // namespace

void registerContactFormPreviewStoryboard() {
    static std::once_flag registered;
    // Several pagers may ask for the storyboard, from different threads too; the once flag lets a
    // single call do the registration while the others wait for it.
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition storyboard;
        storyboard.initialScene = "QMUIVCContactFormPreviewViewController";
        storyboard.scenes.emplace(
            "QMUIVCContactFormPreviewViewController",
            uikit::UIStoryboardScene::of<QMUIVCContactFormPreviewViewController>(buildContactFormPagerScene));
        storyboard.scenes.emplace(
            "QMUIVCContactFormPreviewItemViewController",
            uikit::UIStoryboardScene::of<QMUIVCContactFormPreviewItemViewController>(buildContactFormPageScene));
        // This scene needs no builder for views, as the page view controller brings its own; only
        // the way to create it is given.
        uikit::UIStoryboardScene pages;
        pages.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
            return std::make_shared<uikit::UIPageViewController>(coder);
        };
        storyboard.scenes.emplace("QMUIVCContactFormPageViewController", std::move(pages));
        auto bundle = contactFormPreviewBundle();
        uikit::UIStoryboard::registerStoryboard(bundle ? bundle->bundlePath() : std::string(),
                                                std::string(qmuiVCContactFormPreviewStoryboardName),
                                                std::move(storyboard));
    });
}

// Pages.

void QMUIVCContactFormPreviewItemViewController::setViewModel(std::optional<QMUIVCContactFormPreviewViewModel> model) {
    // Passing no model only clears the stored one; the texts and picture already on display stay.
    viewModel_ = std::move(model);
    if (viewModel_) showViewModel();
}

void QMUIVCContactFormPreviewItemViewController::awakeFromNib() {
    uikit::UIViewController::awakeFromNib();
    if (viewModel_) showViewModel();
}

void QMUIVCContactFormPreviewItemViewController::addDeleteButtonTarget(
    const std::shared_ptr<foundation::NSObject>& target, const uikit::Selector& action, unsigned long events) {
    auto button = deleteButton.lock();
    if (!button) return;
    // Removing the earlier touch targets first makes repeated calls replace the action, so one tap
    // cannot fire it twice.
    button->removeTarget(nullptr, std::nullopt, uikit::UIControlEventAllTouchEvents);
    button->addTarget(target, action, events);
}

// The corner masks are cut to the bounds at the time of the call, so they have to be made again
// whenever layout changes the size.
void QMUIVCContactFormPreviewItemViewController::viewDidLayoutSubviews() {
    uikit::UIViewController::viewDidLayoutSubviews();
    if (viewModel_) roundCorners();
}

// Only the outer corners are rounded, left on the picture and right on the box, so that the edge
// where they meet stays straight.
void QMUIVCContactFormPreviewItemViewController::roundCorners() {
    if (auto picture = previewImage.lock())
        roundsCorners(*picture, kPreviewCornerTopLeft | kPreviewCornerBottomLeft, 4);
    if (auto box = containerView.lock()) roundsCorners(*box, kPreviewCornerTopRight | kPreviewCornerBottomRight, 4);
}

void QMUIVCContactFormPreviewItemViewController::showViewModel() {
    auto title = titleLabel.lock();
    if (!title || !viewModel_) return;  // not loaded yet: awakeFromNib shows it
    auto picture = previewImage.lock();
    roundCorners();
    title->setText(viewModel_->title());
    if (auto details = detailsLabel.lock()) details->setText(viewModel_->details());
    if (auto address = addressLabel.lock()) address->setText(viewModel_->address());
    if (auto button = deleteButton.lock()) {
        button->setClipsToBounds(true);
        // Half the width turns the square button into a circle: 44 points wide gives a radius of
        // 22.
        button->layer()->setCornerRadius(button->frame().size.width / 2);
        button->setHidden(isDeleteButtonHidden);
    }
    if (!picture) return;
    if (const auto& url = viewModel_->imageURL()) {
        auto service = qmuibase::QMUIImageService::sharedInstance();
        if (!service) return;
        // The image may arrive after the page was deleted or replaced. The weak pointer lets the
        // page go in the meantime, and the callback then does nothing. Getting it requires the
        // page to be owned by a shared pointer.
        std::weak_ptr<QMUIVCContactFormPreviewItemViewController> weakPage =
            std::static_pointer_cast<QMUIVCContactFormPreviewItemViewController>(sharedController());
        service->imageAtURL(url, qmuibase::QMUIImageServiceOutputSize::small, true,
                            [weakPage](uikit::UIImagePtr image, const std::optional<foundation::URL>&) {
                                auto page = weakPage.lock();
                                auto view = page ? page->previewImage.lock() : nullptr;
                                if (!view) return;
                                // Set together with the image, because the placeholder branch uses
                                // the centred mode, which would not scale a photo to the frame.
                                view->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
                                view->setImage(std::move(image));
                            });
    } else {
        picture->setImage(uikit::UIImage::named("NoImageSmall"));
        picture->setTintColor(qmuiutils::quelmoGrey40());
        picture->setBackgroundColor(qmuiutils::quelmoGrey20());
        picture->setContentMode(uikit::UIViewContentMode::center);
    }
}

// The pager.

void QMUIVCContactFormPreviewViewController::setViewModels(std::vector<QMUIVCContactFormPreviewViewModel> models) {
    // Replaces all pages at once. The page view controller must have been caught by prepare for
    // them to appear; before that they are only stored in the page list.
    viewModels_ = std::move(models);
    auto storyboard = contactFormPreviewStoryboard();
    auto target = std::static_pointer_cast<foundation::NSObject>(sharedController());
    std::vector<uikit::UIViewControllerPtr> pages;
    for (const auto& model : viewModels_) {
        auto page = std::dynamic_pointer_cast<QMUIVCContactFormPreviewItemViewController>(
            storyboard->instantiateViewControllerWithIdentifier("QMUIVCContactFormPreviewItemViewController"));
        if (!page) foundation::fatalError("Storyboard changed without updating the code");
        // The outlets exist only once the view is loaded, and the button target, the button's
        // visibility and the model below all need them.
        page->loadViewIfNeeded();
        page->addDeleteButtonTarget(
            target,
            uikit::selector<&QMUIVCContactFormPreviewViewController::deleteItemButtonTapped>("deleteItemButtonTapped:"),
            uikit::UIControlEventTouchUpInside);
        // A sole listing cannot be deleted. The flag must be set before the model, since showing
        // the model applies it to the button again.
        page->isDeleteButtonHidden = viewModels_.size() == 1;
        if (auto button = page->deleteButton.lock()) button->setHidden(page->isDeleteButtonHidden);
        page->setViewModel(model);
        pages.push_back(page);
    }
    setOrderedPages(std::move(pages));
    if (auto dots = pageControl.lock()) dots->setNumberOfPages(static_cast<long>(viewModels_.size()));
    refreshTitle(viewModels_.size());
    if (pageViewController_) {
        // With fewer than two pages the data source is removed, which turns swiping off; the
        // delegate goes with it, as no transitions are left to follow.
        const bool swipeable = viewModels_.size() >= 2;
        pageViewController_->setDataSource(swipeable ? uikit::weakAs<uikit::UIPageViewControllerDataSource>(*this)
                                                     : std::weak_ptr<uikit::UIPageViewControllerDataSource>());
        pageViewController_->setDelegate(swipeable ? uikit::weakAs<uikit::UIPageViewControllerDelegate>(*this)
                                                   : std::weak_ptr<uikit::UIPageViewControllerDelegate>());
    }
}

void QMUIVCContactFormPreviewViewController::setOrderedPages(std::vector<uikit::UIViewControllerPtr> pages) {
    pages_ = std::move(pages);
    // An empty list is stored but not passed on, because the page view controller needs a
    // controller to show.
    if (!pages_.empty() && pageViewController_) {
        pageViewController_->setViewControllers({pages_.front()},
                                                uikit::UIPageViewControllerNavigationDirection::forward, true);
    }
}

void QMUIVCContactFormPreviewViewController::refreshTitle(std::size_t count) {
    auto title = titleLabel.lock();
    if (!title) return;
    auto bundle = foundation::Bundle::mainBundle();
    const auto format = bundle ? bundle->localizedStringForKey("contact.form.listing.preview.title", "")
                               : std::string("contact.form.listing.preview.title");
    // The count goes in as a 64-bit integer, and the format string doubles as the fallback text.
    // Without a main bundle the key itself serves as the format.
    title->setText(rowvalues::formattedWithFallback(format, {static_cast<std::int64_t>(count)}, format));
}

long QMUIVCContactFormPreviewViewController::indexOfPage(const uikit::UIViewControllerPtr& page) const {
    // Pages are compared by identity, and -1 stands for a controller that is not in the list; the
    // callers test for it before indexing.
    auto found = std::find(pages_.begin(), pages_.end(), page);
    return found == pages_.end() ? -1 : found - pages_.begin();
}

void QMUIVCContactFormPreviewViewController::prepare(uikit::UIStoryboardSegue& segue,
                                                     const std::shared_ptr<foundation::NSObject>& sender) {
    uikit::UIViewController::prepare(segue, sender);
    // Other segues pass through untouched; only the embedding one delivers the page view
    // controller.
    if (segue.identifier() != std::string(pageViewControllerSegueId)) return;
    auto pager = std::dynamic_pointer_cast<uikit::UIPageViewController>(segue.destination());
    if (!pager) foundation::fatalError("Storyboard changed without updating the code");
    pageViewController_ = pager;
}

void QMUIVCContactFormPreviewViewController::deleteItemButtonTapped(const std::shared_ptr<foundation::NSObject>&) {
    // Checked before the removal: two pages now means one afterwards, and that last one must not
    // offer deletion.
    const bool lastOneLeft = pages_.size() == 2;
    for (const auto& page : pages_) {
        auto preview = std::dynamic_pointer_cast<QMUIVCContactFormPreviewItemViewController>(page);
        if (!preview) return;
        preview->isDeleteButtonHidden = lastOneLeft;
        if (auto button = preview->deleteButton.lock()) button->setHidden(lastOneLeft);
    }
    // The page to delete is taken from the dots, not from the tapped button, so the page control
    // has to match the visible page. Without a page control the first page is assumed.
    auto dots = pageControl.lock();
    const long current = dots ? dots->currentPage() : 0;
    if (current < 0 || current >= static_cast<long>(pages_.size())) return;
    // The loop above has already confirmed the type of each page, so a static cast is enough. This
    // pointer also keeps the page and its model alive after it leaves the list, for the delegate
    // call below.
    auto deleted =
        std::static_pointer_cast<QMUIVCContactFormPreviewItemViewController>(pages_[static_cast<std::size_t>(current)]);
    auto remaining = pages_;
    remaining.erase(remaining.begin() + current);
    // Installing the shortened list jumps back to its first page, which is why the dots are reset
    // to 0 below. Deleting the middle one of three pages leaves the first and the last, shows the
    // first, and gives two dots.
    setOrderedPages(std::move(remaining));
    if (dots) {
        dots->setNumberOfPages(static_cast<long>(pages_.size()));
        dots->setCurrentPage(0);
    }
    // The delegate is told after the page list and the dots have been updated, so it sees the
    // pager in its new state.
    if (auto d = delegate(); d && deleted->viewModel()) d->controllerDidDeleteViewModel(*this, *deleted->viewModel());
    // The count is read from the page list again, so the heading also fits if the delegate has set
    // new models in the meantime.
    refreshTitle(pages_.size());
}

uikit::UIViewControllerPtr QMUIVCContactFormPreviewViewController::pageViewControllerViewControllerBefore(
    uikit::UIPageViewController&, const uikit::UIViewControllerPtr& page) {
    const long index = indexOfPage(page);
    // Null tells the page view controller that there is nothing to swipe to. It is returned for
    // the first page and for an unknown one, whose index is -1.
    return index > 0 ? pages_[static_cast<std::size_t>(index - 1)] : nullptr;
}

uikit::UIViewControllerPtr QMUIVCContactFormPreviewViewController::pageViewControllerViewControllerAfter(
    uikit::UIPageViewController&, const uikit::UIViewControllerPtr& page) {
    const long index = indexOfPage(page);
    // Of three pages, index 1 leads to page 2, while index 2 fails the test 3 < 3 and ends the
    // row. An unknown page is stopped by the first test; otherwise -1 would lead to page 0.
    return index >= 0 && index + 1 < static_cast<long>(pages_.size()) ? pages_[static_cast<std::size_t>(index + 1)]
                                                                      : nullptr;
}

void QMUIVCContactFormPreviewViewController::pageViewControllerWillTransitionTo(
    uikit::UIPageViewController&, const std::vector<uikit::UIViewControllerPtr>& pending) {
    if (pending.empty()) return;
    const long index = indexOfPage(pending.back());
    // The target is only remembered here, as the user can still let go and cancel the swipe. The
    // dots move once the transition has completed.
    if (index >= 0) newPageIndex_ = index;
}

void QMUIVCContactFormPreviewViewController::pageViewControllerDidFinishAnimating(
    uikit::UIPageViewController&, bool, const std::vector<uikit::UIViewControllerPtr>&, bool transitionCompleted) {
    // After a cancelled swipe the old page is still showing, so the dots must stay where they are;
    // deletion relies on them to find the visible page.
    if (!transitionCompleted) return;
    if (auto dots = pageControl.lock()) dots->setCurrentPage(newPageIndex_);
}

}  // namespace qmuiviewcontrollers
