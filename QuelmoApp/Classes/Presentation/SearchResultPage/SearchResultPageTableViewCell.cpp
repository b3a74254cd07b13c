/*
 * Lays out one listing as a table row and runs its sideways picture strip. A row is filled in two
 * steps: configure takes the view model, sets texts and badges and hides the strip, then
 * willDisplayCell notes the row number, fills the strip and asks for the agency logo. In between
 * the cell has no row number, so pictures still on the way for the former row are turned down.
 * Swipes go the other way, from the strip's callbacks to the page control, the analytics and the
 * delegate. Frames are computed by hand in layoutSubviews, while the nib builders at the end
 * create the views and connect the weak outlets.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageTableViewCell.hpp"

#include <cstdlib>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCTextFieldCell.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"

namespace quelmoapp {

namespace {

// Starting sizes for the nib builders. In layoutSubviews the real width replaces 375, but the
// strip height and the margin stay in force, so the text lines move with listingStripHeight: the
// address ends at 220 + 76 + 22 = 318, which leaves 20 of the 338 below it.
constexpr uikit::CGFloat listingCellWidth = 375;
constexpr uikit::CGFloat listingStripHeight = 220;
constexpr uikit::CGFloat listingMargin = 16;
constexpr uikit::CGFloat listingCellHeight = 338;
constexpr unsigned topCorners = 1u | 2u;  // top left, top right

// Identifier of the strip's single section. willDisplayCell needs the same value for adding the
// section and for adding items to it. The object is made on first use and never freed, so the
// reference stays valid until the process ends.
const foundation::AnyHashable& pictureSection() {
    static const auto* section = new foundation::AnyHashable(0L);
    return *section;
}

// Background for a strip without pictures. Centring keeps the image at its own size, and the grey
// fills the rest.
std::shared_ptr<uikit::UIImageView> noImageBackgroundView() {
    auto view = std::make_shared<uikit::UIImageView>(uikit::UIImage::named("NoImage"));
    view->setContentMode(uikit::UIViewContentMode::center);
    view->setBackgroundColor(quelmoGrey0());
    return view;
}

// Takes the positive sense, shown, and turns it into the hidden flag. An outlet whose view is gone
// is skipped.
void listingCellShow(const std::weak_ptr<uikit::UIView>& outlet, bool shown) {
    if (auto view = outlet.lock()) view->setHidden(!shown);
}

}  // namespace

void SearchResultPageImageCollectionViewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // Settles the pending layout before the rounding, which has to work with the picture's current
    // size and not the one from before a resize.
    layoutIfNeeded();
    if (auto image = listingImageView.lock()) qmuiviewcontrollers::roundsCorners(*image, topCorners, 10);
}

void SearchResultPageTableViewCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    auto strip = imageCollectionView.lock();
    if (!strip) return;
    // The strip takes no touches of its own: a sideways swipe anywhere on the row moves it, a tap
    // reaches the row.
    strip->setUserInteractionEnabled(false);
    if (auto tour = virtualTourImageView.lock())
        tour->setAccessibilityLabel(foundation::NSLocalizedString("accessibility.listing.360"));
    // A view with interaction switched off gets no touches, so its pan recognizer would never fire
    // where it was. On the content view it receives the swipe and still scrolls the strip.
    contentView()->addGestureRecognizer(strip->panGestureRecognizer());
}

// Speaks the page as position and total. The control counts from 0, so page 0 of 5 is formatted
// with 1 and 5. It has to run after each change of page or page count, which is why both
// layoutSubviews and scrollViewDidEndDecelerating call it.
void SearchResultPageTableViewCell::updatePageControlAccessibility() {
    auto pages = imagePageControl.lock();
    if (!pages || !viewModel_) return;
    pages->setAccessibilityValue(foundation::stringWithFormatOrPlainText(
        foundation::NSLocalizedString("accessibility.listing.image.pagecontrol"),
        {static_cast<long>(pages->currentPage() + 1), viewModel_->numberOfImages()}));
}

// Places the views by frame from the current content width. It also reads which badges are hidden,
// so a change of visibility takes effect only with a new layout pass.
void SearchResultPageTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const auto width = contentView()->bounds().width();
    auto strip = imageCollectionView.lock();
    if (strip) strip->setFrame({0, 0, width, listingStripHeight});
    if (auto pages = imagePageControl.lock()) {
        // The page count is set here and not in configure, which asks for a layout pass after it
        // has stored a new view model. The accessibility value below depends on it.
        if (viewModel_) pages->setNumberOfPages(viewModel_->numberOfImages());
        pages->setFrame({0, listingStripHeight - 28, width, 24});
        updatePageControlAccessibility();
    }
    if (auto favourite = favouriteButton.lock()) favourite->setFrame({width - 52, 8, 44, 44});
    // At a width of 375 the text gets 375 - 32 = 343, and the price beside the agency column 343 -
    // 158 = 185. The lower limit of 0 keeps the address line from a negative width in a cell
    // narrower than its two margins.
    const auto textWidth = std::max<uikit::CGFloat>(0, width - 2 * listingMargin);
    constexpr uikit::CGFloat agencyColumnWidth = 150;
    const auto agencyWidth = agencyColumnWidth + 8;
    if (auto price = priceLabel.lock()) price->setFrame({listingMargin, listingStripHeight + 12, textWidth - agencyWidth, 30});
    // The quality-partner badge under the logo reaches down to the rooms line: beside it the line
    // keeps clear of the agency column, as the price does.
    auto partner = qualityPartnerBadgeView.lock();
    // configure decides whether the badge is hidden. With it shown at a width of 375 the rooms
    // line is 185 wide, without it 343.
    const bool partnerShown = partner && !partner->isHidden();
    if (auto extra = extraInformationLabel.lock())
        extra->setFrame({listingMargin, listingStripHeight + 46, partnerShown ? textWidth - agencyWidth : textWidth, 26});
    if (auto address = addressLabel.lock()) address->setFrame({listingMargin, listingStripHeight + 76, textWidth, 22});
    // The column is right-aligned to the margin: at 375 it starts at 375 - 16 - 150 = 209. Its
    // height is 32 for the logo plus 26, which covers the stack's spacing of 4 and the badge's
    // height of 22.
    if (auto agency = agencyDetailsStackView.lock())
        agency->setFrame({width - listingMargin - agencyColumnWidth, listingStripHeight + 10, agencyColumnWidth,
                          agencyImageSize.height + 26});
    if (auto seen = seenIndicatorView.lock()) seen->setFrame({listingMargin, listingStripHeight - 36, 12, 12});
    // The badges take their own widths, side by side from the strip's corner.
    if (auto top = topView.lock()) {
        // The badge stack has no outlet of its own and is reached as the superview of the top
        // badge, so that badge has to stay inside the stack even when it is hidden.
        if (auto badges = std::dynamic_pointer_cast<uikit::UIStackView>(top->superview())) {
            uikit::CGFloat badgesWidth = 0;
            for (const auto& badge : badges->arrangedSubviews()) {
                if (badge->isHidden()) continue;
                const auto fitted = badge->sizeThatFits({0, 0}).width;
                // Widths are rounded up so that a fraction does not cut the text, and are at least
                // 22. Spacing is added only from the second visible badge on: fitted widths of
                // 40.3 and 12 with a spacing of 6 give 41 + 6 + 22 = 69.
                badgesWidth += (badgesWidth > 0 ? badges->spacing() : 0) + std::max<uikit::CGFloat>(22, std::ceil(fitted));
            }
            // The limit keeps the row of badges off the favourite button. At 375 it is 299, so the
            // badges end at 307 at the latest and the button starts at 323.
            badges->setFrame({8, 12, std::min(badgesWidth, width - 76), 22});
        }
    }
    if (strip) {
        if (auto layout = std::dynamic_pointer_cast<uikit::UICollectionViewFlowLayout>(strip->collectionViewLayout())) {
            // Runs after the strip got its new frame, since the item takes the strip's size. With
            // no spacing, picture n starts at exactly n strip widths, which is where paging stops;
            // a gap would push each further picture a little more out of place.
            layout->setItemSize(strip->bounds().size);
            layout->setMinimumInteritemSpacing(0);
            layout->setMinimumLineSpacing(0);
        }
    }
}

// First half of filling a reused cell. A null view model ends it as soon as the strip is hidden.
// The strip's pictures, the logo and the page position wait for willDisplayCell.
void SearchResultPageTableViewCell::configure(const ItemType& viewModel, const Context& context,
                                              const uikit::IndexPath&, uikit::UITableView&) {
    foundation::dispatchPreconditionOnMain("SearchResultPageTableViewCell::configure");
    // Without a row number stripShowsItsRow is false, so a picture asked for by the previous row
    // is dropped even if it arrives before the new row is displayed.
    tableViewCellIndexPath_.reset();
    viewModel_ = viewModel;
    if (auto strip = imageCollectionView.lock()) strip->setHidden(true);
    if (!viewModel_) return;
    if (auto price = priceLabel.lock()) price->setAttributedText(viewModel_->priceText());
    if (auto extra = extraInformationLabel.lock()) extra->setAttributedText(viewModel_->roomsAndLivingSpaceAttributedString());
    if (auto address = addressLabel.lock()) address->setText(viewModel_->addressString());
    if (auto favourite = favouriteButton.lock()) {
        favourite->setImage(viewModel_->favouriteButtonImage(), uikit::UIControlStateNormal);
        favourite->setAccessibilityLabel(viewModel_->favouriteButtonAccessibilityLabel());
    }
    listingCellShow(remoteViewingView, viewModel_->hasRemoteViewing());
    listingCellShow(contactedView, viewModel_->isContacted());
    // Both badges compare the same listing type with a different value, so at most one of them
    // shows.
    listingCellShow(topView, viewModel_->listingType() == quelmodal::QMDETopListingType::top);
    listingCellShow(premiumView, viewModel_->listingType() == quelmodal::QMDETopListingType::premium);
    listingCellShow(virtualTourImageView, viewModel_->hasVirtualTour());
    // The agency column is needed for the logo or the partner badge, whichever applies. The badge
    // inside it is switched separately on the next line, so a column can show a logo alone.
    listingCellShow(agencyDetailsStackView, viewModel_->shouldShowAgencyImage() || viewModel_->isQualityPartner());
    listingCellShow(qualityPartnerBadgeView, viewModel_->isQualityPartner());
    listingCellShow(seenIndicatorView, !viewModel_->isSeenIndicatorHidden());
    setAccessibilityIdentifier(viewModel_->accessibilityIdentifier());
    resultCellDelegate_ = context;
    // Badge widths, the rooms line and the page count depend on what was just set and are worked
    // out in layoutSubviews.
    setNeedsLayout();
}

// Made on the first dequeue and then kept, because a new registration for each dequeue would
// defeat the reuse of picture cells. The cell owns the registration, so its handler holds the cell
// weakly; a strong pointer would be a cycle that keeps both alive.
const SearchResultPageTableViewCell::PictureRegistration& SearchResultPageTableViewCell::cellRegistration() {
    if (!cellRegistration_) {
        std::weak_ptr<SearchResultPageTableViewCell> weakCell =
            std::static_pointer_cast<SearchResultPageTableViewCell>(sharedView());
        cellRegistration_.emplace(cellregistration::nib<SearchResultPageImageCollectionViewCell>(),
                                  [weakCell](SearchResultPageImageCollectionViewCell& cell,
                                             const uikit::IndexPath& indexPath, const foundation::AnyHashable&) {
                                      if (auto self = weakCell.lock()) self->fillImageCell(cell, indexPath);
                                  });
    }
    return *cellRegistration_;
}

// Compares the row number with the tag that willDisplayCell gave the strip. It is false after
// configure, which clears the row number, and stays so until the row is displayed. Sections are
// not compared.
bool SearchResultPageTableViewCell::stripShowsItsRow() const {
    auto strip = imageCollectionView.lock();
    return strip && tableViewCellIndexPath_ && strip->tag() == tableViewCellIndexPath_->row;
}

// Runs while the strip dequeues a picture cell, from the handler made in cellRegistration. It does
// nothing unless willDisplayCell has already set both the row number and the tag.
void SearchResultPageTableViewCell::fillImageCell(SearchResultPageImageCollectionViewCell& cell,
                                                  const uikit::IndexPath& indexPath) {
    if (!stripShowsItsRow() || !viewModel_) return;
    auto imageView = cell.listingImageView.lock();
    if (!imageView) return;
    const auto item = indexPath.item();
    imageView->setAccessibilityLabel(foundation::stringWithFormatOrPlainText(
        foundation::NSLocalizedString("accessibility.listing.image.pagecontrol"), {item + 1, viewModel_->numberOfImages()}));
    // The first picture may already be held by the view model and then shows at once without a
    // request. If it is not there yet, item 0 goes through the download like the others.
    if (item == 0) {
        if (auto first = viewModel_->firstImage()) {
            imageView->setImage(first);
            return;
        }
    }
    // Marks which picture this cell is waiting for. The callback compares the tag with its own
    // item number, so a cell tagged 5 in the meantime turns down the picture asked for as item 3.
    cell.setTag(item);
    // The download can outlast the row and the picture cell, so the callback holds neither of them
    // alive.
    std::weak_ptr<SearchResultPageTableViewCell> weakSelf =
        std::static_pointer_cast<SearchResultPageTableViewCell>(sharedView());
    std::weak_ptr<uikit::UIView> weakImageCell = cell.sharedView();
    // The strip's tag and the row move together when the cell shows another row, so the
    // picture also has to be of the listing the cell still shows.
    std::weak_ptr<SearchResultPageCellViewModel> requestedFor = viewModel_;
    viewModel_->downloadImage(static_cast<std::size_t>(item), SearchResultPageCellViewModel::Priority::veryHigh,
                              [weakSelf, weakImageCell, item, requestedFor](uikit::UIImagePtr image) {
                                  auto self = weakSelf.lock();
                                  auto imageCell = std::dynamic_pointer_cast<SearchResultPageImageCollectionViewCell>(
                                      weakImageCell.lock());
                                  // The picture is set only if the cells still exist, the tag
                                  // still matches, the strip still belongs to the row and the
                                  // listing is the same. If the view model asked for has been
                                  // freed, its lock gives null, which differs from the one the
                                  // cell now holds.
                                  if (!self || !imageCell || imageCell->tag() != item || !self->stripShowsItsRow() ||
                                      requestedFor.lock() != self->viewModel_)
                                      return;
                                  if (auto view = imageCell->listingImageView.lock()) view->setImage(image);
                              });
}

// Second half of filling the cell, after configure has stored the view model. Without a view model
// it just records the row and the strip stays hidden.
void SearchResultPageTableViewCell::willDisplayCell(const uikit::IndexPath& indexPath) {
    foundation::dispatchPreconditionOnMain("SearchResultPageTableViewCell::willDisplayCell");
    tableViewCellIndexPath_ = indexPath;
    auto strip = imageCollectionView.lock();
    if (!strip || !viewModel_) return;
    // Has to come before the snapshot is applied: applying it can make the strip dequeue cells,
    // and fillImageCell leaves them empty while tag and row differ.
    strip->setTag(indexPath.row);
    if (auto pages = imagePageControl.lock()) pages->setCurrentPage(0);
    strip->setHidden(false);
    // One data source serves the cell for its whole life; a reused cell just gets a new snapshot.
    // The cell owns it, so the provider holds the cell weakly to avoid a cycle.
    if (!diffableDataSource_) {
        std::weak_ptr<SearchResultPageTableViewCell> weakSelf =
            std::static_pointer_cast<SearchResultPageTableViewCell>(sharedView());
        diffableDataSource_ = uikit::UICollectionViewDiffableDataSource::create(
            strip, [weakSelf](uikit::UICollectionView& view, const uikit::IndexPath& path,
                              const foundation::AnyHashable& item) -> std::shared_ptr<uikit::UICollectionViewCell> {
                auto self = weakSelf.lock();
                if (!self) return nullptr;
                return view.dequeueConfiguredReusableCell(self->cellRegistration(), path, item);
            });
    }
    // Passing null matters as much as setting the view: it removes the placeholder a reused strip
    // may have from a listing without pictures.
    strip->setBackgroundView(viewModel_->numberOfImages() < 1 ? noImageBackgroundView() : nullptr);
    auto snapshot = diffableDataSource_->snapshot();
    snapshot.deleteAllItems();
    // The section is added just when clearing has left none, because a diffable snapshot does not
    // accept the same section identifier twice.
    if (snapshot.numberOfSections() == 0) snapshot.appendSections({pictureSection()});
    std::vector<foundation::AnyHashable> pictures;
    // The pictures themselves serve as item identifiers, which a diffable snapshot expects to be
    // unique.
    for (const auto& picture : viewModel_->images()) pictures.emplace_back(picture);
    snapshot.appendItems(pictures, pictureSection());
    diffableDataSource_->apply(snapshot, false);
    // A reused strip keeps the scroll position of the former listing, so it goes back to the first
    // picture to match the page control set to 0 above. With no pictures there is no item to
    // scroll to.
    if (viewModel_->numberOfImages() > 0)
        strip->scrollToItem(uikit::IndexPath{0, 0}, uikit::UICollectionViewScrollPosition::left, false);

    std::weak_ptr<SearchResultPageTableViewCell> weakSelf =
        std::static_pointer_cast<SearchResultPageTableViewCell>(sharedView());
    const bool qualityPartner = viewModel_->isQualityPartner();
    viewModel_->downloadAgencyImage(agencyImageSize, [weakSelf, qualityPartner](uikit::UIImagePtr image) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto logo = self->agencyImageView.lock();
        if (!logo) return;
        logo->setContentMode(qualityPartner ? uikit::UIViewContentMode::scaleAspectFit
                                            : uikit::UIViewContentMode::left);
        logo->setImage(image);
        // A result without an image hides the logo, and a hidden view takes no room in the agency
        // stack.
        logo->setHidden(!image);
    });
}

// The result page calls this for its visible rows when vertical scrolling comes to rest. The
// result is ignored here, since no view is waiting for it. With fewer than two pictures there is
// nothing to ask for.
void SearchResultPageTableViewCell::prefetchSecondImage() {
    if (!viewModel_ || viewModel_->images().size() < 2) return;
    viewModel_->downloadImage(1, SearchResultPageCellViewModel::Priority::veryLow, [](uikit::UIImagePtr) {});
}

// Hands the tap to the view model first and then reads image and label again, the same two values
// configure sets, so that the button follows the model's state.
void SearchResultPageTableViewCell::favouriteButtonTapped() {
    if (!viewModel_) return;
    viewModel_->favouriteTapped();
    if (auto favourite = favouriteButton.lock()) {
        favourite->setImage(viewModel_->favouriteButtonImage(), uikit::UIControlStateNormal);
        favourite->setAccessibilityLabel(viewModel_->favouriteButtonAccessibilityLabel());
    }
}

// Just remembers the item that is coming into view. It becomes the current page once the swipe has
// come to rest.
void SearchResultPageTableViewCell::collectionViewWillDisplayCell(uikit::UICollectionView&,
                                                                  uikit::UICollectionViewCell&,
                                                                  const uikit::IndexPath& indexPath) {
    displayedImageIndex_ = indexPath.item();
}

// Turns the end of a swipe into a page change. The old page has to be read before the control is
// moved, as the difference between the two decides how many events are tracked and in which
// direction.
void SearchResultPageTableViewCell::scrollViewDidEndDecelerating(uikit::UIScrollView&) {
    auto pages = imagePageControl.lock();
    if (!pages || !viewModel_) return;
    const long previous = pages->currentPage();
    const long current = displayedImageIndex_;
    pages->setCurrentPage(current);
    updatePageControlAccessibility();
    // One event for each page passed, each with the final position. From page 1 to page 3 gives
    // two events for the next picture, both with position 4; from 3 to 2 gives one for the
    // previous picture with position 3. An unchanged page gives none, but the delegate is still
    // told.
    for (long step = 0; step < std::labs(current - previous); ++step) {
        if (current < previous)
            QMAnalytics::ResultsList::swipePreviousImage(*viewModel_->listing(), current + 1,
                                                         viewModel_->numberOfImages())
                .track();
        else
            QMAnalytics::ResultsList::swipeNextImage(*viewModel_->listing(), current + 1, viewModel_->numberOfImages())
                .track();
    }
    if (auto delegate = resultCellDelegate_.lock()) delegate->didSwipeOnListingImage(viewModel_, *this);
}

void SearchResultPageTableViewCell::collectionViewPrefetchItemsAtIndexPaths(uikit::UICollectionView&,
                                                                            const std::vector<uikit::IndexPath>& paths) {
    // Just the first path is used: for items 2 and 3, picture 2 is loaded. Item 1 is left out
    // because prefetchSecondImage already takes care of it.
    if (paths.empty() || !viewModel_ || paths.front().item() == 1) return;
    viewModel_->downloadImage(static_cast<std::size_t>(paths.front().item()),
                              SearchResultPageCellViewModel::Priority::veryLow, [](uikit::UIImagePtr) {});
}

namespace {

// A label has no padding, so the spaces around the text keep it off the badge's edges. The width
// starts at 0 and comes from the layout. The rounded corners need the clipping to show on the
// label's background.
std::shared_ptr<uikit::UIView> listingBadge(const std::string& key, const uikit::UIColor& background,
                                            const uikit::UIColor& text) {
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRect{0, 0, 0, 22});
    label->setText(" " + foundation::NSLocalizedString(key) + " ");
    label->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::caption1));
    label->setTextColor(text);
    label->setBackgroundColor(background);
    label->layer()->setCornerRadius(4);
    label->setClipsToBounds(true);
    return label;
}

}  // namespace

// Registers builders that create the two cells in code. Outlets are weak, so each view must be
// added to a parent inside the builder; otherwise it would be freed when the builder returns and
// its outlet would be empty.
void registerSearchResultPageTableViewCellNibs() {
    const auto bundlePath = foundation::Bundle::mainBundle()->bundlePath();
    uikit::UINib::registerNib(
        bundlePath, "SearchResultPageImageCollectionViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<SearchResultPageImageCollectionViewCell>(
                uikit::CGRect{0, 0, listingCellWidth, listingStripHeight});
            auto image = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, listingCellWidth, listingStripHeight});
            image->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
            image->setClipsToBounds(true);
            image->setBackgroundColor(quelmoGrey0());
            // The picture follows the cell's size by itself, as layoutSubviews resizes the strip's
            // items to the real width.
            image->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
            cell->contentView()->addSubview(image);
            cell->listingImageView = image;
            return {cell};
        });
    uikit::UINib::registerNib(
        bundlePath, "SearchResultPageTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<SearchResultPageTableViewCell>("SearchResultPageTableViewCell");
            cell->setFrame({0, 0, listingCellWidth, listingCellHeight});
            cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
            auto content = cell->contentView();
            content->setBackgroundColor(quelmoWhite());

            auto layout = std::make_shared<uikit::UICollectionViewFlowLayout>();
            layout->setScrollDirection(uikit::UICollectionViewScrollDirection::horizontal);
            auto strip = uikit::UICollectionView::create({0, 0, listingCellWidth, listingStripHeight}, layout);
            strip->setPagingEnabled(true);
            strip->setShowsHorizontalScrollIndicator(false);
            strip->setBackgroundColor(quelmoGrey0());
            // The cell is the strip's delegate, which is how page changes reach
            // collectionViewWillDisplayCell and scrollViewDidEndDecelerating.
            strip->setDelegate(std::static_pointer_cast<uikit::UICollectionViewDelegate>(cell));
            strip->setPrefetchDataSource(std::static_pointer_cast<uikit::UICollectionViewDataSourcePrefetching>(cell));
            content->addSubview(strip);

            auto pages = std::make_shared<uikit::UIPageControl>(uikit::CGRect{0, listingStripHeight - 28, listingCellWidth, 24});
            pages->setHidesForSinglePage(true);
            // The control just displays the page, so touches on it do not change the picture.
            pages->setUserInteractionEnabled(false);
            content->addSubview(pages);

            auto favourite = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
            favourite->setFrame({listingCellWidth - 52, 8, 44, 44});
            favourite->addTarget(cell,
                                 uikit::selector<&SearchResultPageTableViewCell::favouriteButtonTapped>(
                                     "favouriteButtonTapped:"),
                                 uikit::UIControlEventTouchUpInside);
            content->addSubview(favourite);

            // The badges run along the strip's top edge; hidden ones take no room.
            auto badges = std::make_shared<uikit::UIStackView>(uikit::CGRect{8, 12, 300, 22});
            badges->setAxis(uikit::UILayoutConstraintAxis::horizontal);
            badges->setSpacing(6);
            badges->setAlignment(uikit::UIStackViewAlignment::leading);
            auto top = listingBadge("searchResult.badge.top", quelmoBlue0(), quelmoBlue90());
            auto premium = listingBadge("searchResult.badge.premium", quelmoOrange0(), quelmoOrange90());
            auto contacted = listingBadge("searchResult.badge.contacted", quelmoGrey0(), quelmoGrey90());
            auto remote = listingBadge("searchResult.badge.remoteViewing", quelmoGrey0(), quelmoGrey90());
            auto tour = std::make_shared<uikit::UIImageView>(icons::eye());
            tour->setFrame({0, 0, 22, 22});
            tour->setBackgroundColor(quelmoGrey0());
            tour->setContentMode(uikit::UIViewContentMode::center);
            tour->setTintColor(quelmoGrey90());
            // This order is the order on screen from the left, and the one in which layoutSubviews
            // adds up the widths.
            for (const uikit::UIViewPtr& badge : std::initializer_list<uikit::UIViewPtr>{top, premium, contacted, remote, tour})
                badges->addArrangedSubview(badge);
            content->addSubview(badges);

            auto price = std::make_shared<uikit::UILabel>(uikit::CGRect{listingMargin, listingStripHeight + 12, 240, 30});
            auto extra = std::make_shared<uikit::UILabel>(uikit::CGRect{listingMargin, listingStripHeight + 46, 343, 26});
            auto address = std::make_shared<uikit::UILabel>(uikit::CGRect{listingMargin, listingStripHeight + 76, 343, 22});
            address->setFont(ScaledFont::defaultQMFont()->font(uikit::UIFontTextStyle::subheadline));
            address->setTextColor(quelmoGrey60());
            for (const auto& label : {price, extra, address}) {
                label->setMayTruncate(true);
                content->addSubview(label);
            }

            auto agency = std::make_shared<uikit::UIStackView>(
                uikit::CGRect{listingCellWidth - listingMargin - 86, listingStripHeight + 10, 86, 52});
            agency->setAxis(uikit::UILayoutConstraintAxis::vertical);
            // Keeps the logo and the partner badge at the right margin although the column is
            // wider than either may be.
            agency->setAlignment(uikit::UIStackViewAlignment::trailing);
            agency->setDistribution(uikit::UIStackViewDistribution::equalSpacing);
            agency->setSpacing(4);
            auto logo = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, 86, 32});
            auto partner = listingBadge("searchResult.badge.qualityPartner", quelmoBlue0(), quelmoBlue90());
            agency->addArrangedSubview(logo);
            agency->addArrangedSubview(partner);
            content->addSubview(agency);

            // A dot, as its radius is half its side. It is added after the strip and so lies over
            // the picture, from 184 to 196 of the strip's 220.
            auto seen = uikit::UIView::create(uikit::CGRect{listingMargin, listingStripHeight - 36, 12, 12});
            seen->setBackgroundColor(quelmoMagenta50CTA());
            seen->layer()->setCornerRadius(6);
            seen->setAccessibilityLabel(foundation::NSLocalizedString("searchResult.badge.notSeen"));
            content->addSubview(seen);

            // The outlets are connected before the cell is returned, because awakeFromNib looks
            // for the strip and leaves early without it.
            cell->imageCollectionView = strip;
            cell->imagePageControl = pages;
            cell->favouriteButton = favourite;
            cell->priceLabel = price;
            cell->extraInformationLabel = extra;
            cell->addressLabel = address;
            cell->topView = top;
            cell->premiumView = premium;
            cell->contactedView = contacted;
            cell->remoteViewingView = remote;
            cell->virtualTourImageView = tour;
            cell->agencyDetailsStackView = agency;
            cell->agencyImageView = logo;
            cell->qualityPartnerBadgeView = partner;
            cell->seenIndicatorView = seen;
            return {cell};
        });
}

}  // namespace quelmoapp
