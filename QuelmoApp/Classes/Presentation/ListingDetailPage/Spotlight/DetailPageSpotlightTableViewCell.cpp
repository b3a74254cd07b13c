/*
 * Shows a horizontal carousel of promotion cards inside one table row. Configuring the row stores
 * the model, becomes its delegate and starts loading; when the items arrive, the delegate call
 * reloads the carousel, which then asks this cell for the count and the cards. Each card cell
 * fills in its texts at once and its picture later, using its tag to recognise whether it still
 * shows the same card. The two registered closures build the views, and awakeFromNib completes the
 * setup. Row and cards take their height from the same function, so they must keep using it
 * together.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightTableViewCell.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view spotlightCellName = "DetailPageSpotlightTableViewCell";
constexpr std::string_view spotlightItemCellName = "DetailPageSpotlightItemCollectionViewCell";

// These sizes feed both the height calculation and the card's layout.
constexpr uikit::CGFloat spotlightCardWidth = 260;
constexpr uikit::CGFloat spotlightPictureHeight = 146;
constexpr long spotlightTitleLines = 2;
constexpr long spotlightBodyLines = 2;

uikit::UIFontPtr spotlightFont(uikit::UIFontTextStyle style) { return ScaledFont::defaultQMFont()->font(style); }

// Every card has the same size, so the carousel keeps one height: the picture, two lines of
// headline and two of text in the current text size.
uikit::CGFloat spotlightCardHeight() {
    const auto lines = [](uikit::UIFontTextStyle style, long count) {
        auto font = spotlightFont(style);
        // A font that cannot be loaded adds no height.
        return font ? font->lineHeight() * static_cast<uikit::CGFloat>(count) : 0;
    };
    // With line heights of 21.5 and 19.1 this is 146 + 8 + 43 + 4 + 38.2 = 239.2, rounded up to
    // 240. The gaps of 8 and 4 are repeated in layoutSubviews and must change together with these.
    return std::ceil(spotlightPictureHeight + 8 + lines(uikit::UIFontTextStyle::headline, spotlightTitleLines) + 4 +
                     lines(uikit::UIFontTextStyle::subheadline, spotlightBodyLines));
}

// The card's picture on top, the headline and the text below it, cut to the card's height.
class SpotlightCardView final : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    // Places the subviews by frame, so that a one-line headline pulls the text up beneath it while
    // the card keeps its fixed height.
    void layoutSubviews() override {
        uikit::UIView::layoutSubviews();
        const auto width = bounds().width();
        auto picture = picture_.lock();
        auto placeholder = placeholder_.lock();
        auto title = title_.lock();
        auto body = body_.lock();
        // With a view not yet connected, the frames are left as they are.
        if (!picture || !placeholder || !title || !body) return;
        picture->setFrame({0, 0, width, spotlightPictureHeight});
        placeholder->setFrame(picture->frame());
        uikit::CGFloat y = spotlightPictureHeight + 8;
        // The huge height means no limit; the label's own two-line maximum bounds the result.
        const auto titleHeight = std::ceil(title->sizeThatFits({width, 1e6}).height);
        title->setFrame({0, y, width, titleHeight});
        y += titleHeight + 4;
        // The text gets the room it wants but no more than is left, and never a negative height.
        // In a 240-point card with a 43-point headline, y is 154 + 43 + 4 = 201, which leaves 39
        // points, just enough for two lines of 19.1 rounded up.
        const auto bodyHeight = std::min(std::ceil(body->sizeThatFits({width, 1e6}).height),
                                         std::max<uikit::CGFloat>(0, bounds().height() - y));
        body->setFrame({0, y, width, bodyHeight});
    }
    // Weak, because the card already owns these views as its subviews.
    std::weak_ptr<uikit::UIImageView> picture_;
    std::weak_ptr<uikit::UIImageView> placeholder_;
    std::weak_ptr<QMLabel> title_;
    std::weak_ptr<QMLabel> body_;
};

std::shared_ptr<QMLabel> spotlightLabel(uikit::UIFontTextStyle style, const uikit::UIColor& color, long lines) {
    auto label = std::make_shared<QMLabel>(uikit::CGRect{});
    label->setFont(spotlightFont(style));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(uikit::NSLineBreakMode::byTruncatingTail);
    // A long promotion text ends in an ellipsis within its card.
    label->setMayTruncate(true);
    return label;
}

}  // namespace

void DetailPageSpotlightItemCollectionViewCell::awakeFromNib() {
    uikit::UICollectionViewCell::awakeFromNib();
    if (auto image = spotlightImageView.lock()) {
        image->layer()->setShadowOpacity(0.8F);
        image->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
    }
}

void DetailPageSpotlightItemCollectionViewCell::configure(
    const std::shared_ptr<DetailPageSpotlightCollectionViewModel>& with) {
    foundation::dispatchPreconditionOnMain("DetailPageSpotlightItemCollectionViewCell::configure");
    // A null model leaves the cell showing what it had.
    if (!with) return;
    // A model without an index is treated as card 0.
    const long shownItem = with->index() ? with->index()->item() : 0;
    // The tag is what the picture callback compares. If a cell for card 0 is reused for card 3
    // before the picture arrives, its tag is 3 and the late picture is dropped.
    setTag(shownItem);
    if (auto title = spotlightTitleLabel.lock()) title->setText(with->item().title);
    if (auto body = spotlightBodyLabel.lock()) body->setText(with->item().subtitle);
    setAccessibilityLabel(with->item().title);
    // A weak reference, so that a pending download does not keep a discarded cell alive.
    std::weak_ptr<DetailPageSpotlightItemCollectionViewCell> weakCell =
        std::static_pointer_cast<DetailPageSpotlightItemCollectionViewCell>(sharedView());
    with->downloadImage([weakCell, shownItem](uikit::UIImagePtr image) {
        auto cell = weakCell.lock();
        // A cell reused for another card meanwhile keeps that card's picture.
        if (!cell || cell->tag() != shownItem) return;
        if (auto view = cell->spotlightImageView.lock()) {
            // Without a picture the placeholder behind it shows.
            view->setHidden(!image);
            // Moved only after the test above, since a moved-from pointer could read as empty and
            // hide a picture that did arrive.
            view->setImage(std::move(image));
        }
    });
}

void DetailPageSpotlightTableViewCell::awakeFromNib() {
    DetailPageTableViewCell::awakeFromNib();
    auto layout = std::make_shared<uikit::UICollectionViewFlowLayout>();
    layout->setScrollDirection(uikit::UICollectionViewScrollDirection::horizontal);
    // The cells size themselves, which is why the card carries fixed width and height constraints.
    layout->setEstimatedItemSize(uikit::UICollectionViewFlowLayoutAutomaticSize);
    layout->setMinimumLineSpacing(16);
    setBackgroundColor(quelmoGrey0());
    contentView()->setBackgroundColor(quelmoGrey0());
    auto carousel = collectionView.lock();
    if (!carousel) return;
    carousel->setCollectionViewLayout(layout);
    carousel->setNeedsLayout();
    // The first card starts 16 points from the edge, yet cards can still scroll right up to it.
    carousel->setContentInset({0, 16, 0, 0});
    carousel->setShowsHorizontalScrollIndicator(false);
    carousel->setBackgroundColor(uikit::UIColor::clearColor());
    // The cell owns the carousel through its view tree, so the carousel refers back weakly and no
    // ownership cycle arises.
    carousel->setDataSource(uikit::weakAs<uikit::UICollectionViewDataSource>(*this));
    carousel->setDelegate(uikit::weakAs<uikit::UICollectionViewDelegate>(*this));
    // The card cell has to be registered before the first dequeue, which the data source performs.
    cellregistration::registerCell<DetailPageSpotlightItemCollectionViewCell>(*carousel);
}

void DetailPageSpotlightTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageSpotlightViewModel>(with);
    // Model and delegate are in place before loading starts, because the callback reloads the
    // carousel from the stored model.
    model_ = model;
    model->setDelegate(uikit::weakAs<DetailPageSpotlightViewModelDelegate>(*this));
    // Every configuration reads the remote list again.
    model->loadItems();
}

void DetailPageSpotlightTableViewCell::detailPageSpotlightViewModelDidLoadItems() {
    if (auto carousel = collectionView.lock()) carousel->reloadData();
}

long DetailPageSpotlightTableViewCell::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
    // Before the first configuration the carousel is empty.
    return model_ ? static_cast<long>(model_->models().size()) : 0;
}

std::shared_ptr<uikit::UICollectionViewCell> DetailPageSpotlightTableViewCell::collectionViewCellForItemAtIndexPath(
    uikit::UICollectionView& collectionView, const uikit::IndexPath& indexPath) {
    auto cell =
        cellregistration::dequeueReusableCell<DetailPageSpotlightItemCollectionViewCell>(collectionView, indexPath);
    // A new model replaces the old one before the carousel reloads, so an index from the earlier
    // count may lie beyond the new list. Such a request gets an unfilled cell instead of reading
    // past the end.
    if (!model_ || indexPath.item() < 0 || std::size_t(indexPath.item()) >= model_->models().size()) return cell;
    const auto& card = model_->models()[std::size_t(indexPath.item())];
    // Must come before configure, which copies the index into the tag. In the other order a
    // first-time card would be tagged 0 and could refuse or accept the wrong picture.
    card->setIndex(indexPath);
    cell->configure(card);
    return cell;
}

void DetailPageSpotlightTableViewCell::collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView&,
                                                                              const uikit::IndexPath& indexPath) {
    if (!model_ || indexPath.item() < 0 || std::size_t(indexPath.item()) >= model_->models().size()) return;
    const auto& action = model_->models()[std::size_t(indexPath.item())]->item().action;
    // A card without an action ignores the tap.
    if (action) action();
}

void registerDetailPageSpotlightTableViewCellNib() {
    const auto bundlePath = foundation::Bundle::mainBundle()->bundlePath();
    uikit::UINib::registerNib(
        bundlePath, std::string(spotlightItemCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            // Measured when a cell is built, not at registration, so the text size in force at
            // that moment applies.
            const auto cardHeight = spotlightCardHeight();
            auto cell = std::make_shared<DetailPageSpotlightItemCollectionViewCell>(
                uikit::CGRect{0, 0, spotlightCardWidth, cardHeight});
            auto card = std::make_shared<SpotlightCardView>(uikit::CGRect{0, 0, spotlightCardWidth, cardHeight});
            // Until its picture arrives a card shows the house on grey.
            auto placeholder = std::make_shared<uikit::UIImageView>(uikit::UIImage::named("NoImage"));
            placeholder->setContentMode(uikit::UIViewContentMode::center);
            placeholder->setBackgroundColor(quelmoGrey20());
            auto picture = std::make_shared<uikit::UIImageView>(uikit::CGRect{});
            // The picture fills its frame by aspect and may overflow it; clipping keeps it off the
            // headline.
            picture->setClipsToBounds(true);
            picture->setHidden(true);
            // Added before the picture and therefore behind it, so it shows whenever the picture
            // is hidden.
            card->addSubview(placeholder);
            auto title = spotlightLabel(uikit::UIFontTextStyle::headline, quelmoGrey90(), spotlightTitleLines);
            auto body = spotlightLabel(uikit::UIFontTextStyle::subheadline, quelmoGrey60(), spotlightBodyLines);
            card->addSubview(picture);
            card->addSubview(title);
            card->addSubview(body);
            card->picture_ = picture;
            card->placeholder_ = placeholder;
            card->title_ = title;
            card->body_ = body;
            detailpagenibs::pin(card, cell->contentView(), {});
            // Fixes the size that the self-sizing layout reads from the cell.
            uikit::NSLayoutConstraint::activateConstraints({
                card->widthAnchor().constraintEqualToConstant(spotlightCardWidth),
                card->heightAnchor().constraintEqualToConstant(cardHeight),
            });
            // The card acts as a single button for assistive technology, announced with the title
            // set in configure.
            cell->setIsAccessibilityElement(true);
            cell->setAccessibilityTraits(uikit::UIAccessibilityTraitButton);
            cell->spotlightImageView = picture;
            cell->spotlightTitleLabel = title;
            cell->spotlightBodyLabel = body;
            return {cell};
        });
    uikit::UINib::registerNib(
        bundlePath, std::string(spotlightCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<DetailPageSpotlightTableViewCell>(std::string(spotlightCellName));
            const auto cardHeight = spotlightCardHeight();
            // The extra 32 points are the 16 above and the 16 below the carousel.
            cell->setFrame({0, 0, detailpagenibs::nibWidth, cardHeight + 32});
            // The layout the carousel really uses is set up in awakeFromNib.
            auto carousel = uikit::UICollectionView::create({0, 0, detailpagenibs::nibWidth, cardHeight},
                                                            std::make_shared<uikit::UICollectionViewFlowLayout>());
            detailpagenibs::pin(carousel, cell->contentView(), {16, 0, 16, 0});
            // A collection view has no intrinsic height, so without this constraint the row could
            // not work out its own.
            carousel->heightAnchor().constraintEqualToConstant(cardHeight)->setActive(true);
            cell->collectionView = carousel;
            return {cell};
        });
}

}  // namespace quelmoapp
