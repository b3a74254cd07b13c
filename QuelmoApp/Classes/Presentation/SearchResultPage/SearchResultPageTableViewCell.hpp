#pragma once
// The row of one listing in a result list: a strip of its pictures swiped
// sideways with a page control, the price, rooms and floor space, the
// address, the favourite button and the badges. Everything shown comes from
// the view model; the cell places it and reports the swipes. Pictures that
// arrive for a row the cell no longer shows are dropped.
// Main thread only.

#include <memory>
#include <optional>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UICollectionView.hpp"
#include "Platform/UIKit/UICollectionViewDiffableDataSource.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPageControl.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageCellViewModel.hpp"

namespace quelmoapp {

class SearchResultPageTableViewCell;

class SearchResultPageTableViewCellDelegate {
public:
    virtual ~SearchResultPageTableViewCellDelegate() = default;
    virtual void didSwipeOnListingImage(const SearchResultPageCellViewModelPtr& model,
                                        SearchResultPageTableViewCell& cell) = 0;
};

/// One picture of the strip.
class SearchResultPageImageCollectionViewCell : public uikit::UICollectionViewCell,
                                                public cellregistration::NibReusable {
public:
    using UICollectionViewCell::UICollectionViewCell;
    /// Rounds the picture's top corners on every pass.
    void layoutSubviews() override;

    std::weak_ptr<uikit::UIImageView> listingImageView;
};

class SearchResultPageTableViewCell : public uikit::UITableViewCell,
                                      public cellregistration::NibReusable,
                                      public uikit::UICollectionViewDelegate,
                                      public uikit::UICollectionViewDataSourcePrefetching {
public:
    using ItemType = SearchResultPageCellViewModelPtr;
    using Context = std::weak_ptr<SearchResultPageTableViewCellDelegate>;

    /// The box the agency logo is scaled into.
    static constexpr uikit::CGSize agencyImageSize{86, 32};

    using UITableViewCell::UITableViewCell;

    void awakeFromNib() override;
    void layoutSubviews() override;

    /// Texts, badges and delegate; the strip stays hidden until the row is displayed.
    void configure(const ItemType& viewModel, const Context& context, const uikit::IndexPath& indexPath,
                   uikit::UITableView& tableView);
    /// Fills and shows the strip for `indexPath`'s row and asks for the agency logo.
    void willDisplayCell(const uikit::IndexPath& indexPath);
    /// The second picture into the cache, at very low priority.
    void prefetchSecondImage();
    void favouriteButtonTapped();

    void collectionViewWillDisplayCell(uikit::UICollectionView&, uikit::UICollectionViewCell&,
                                       const uikit::IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(uikit::UIScrollView& scrollView) override;
    void collectionViewPrefetchItemsAtIndexPaths(uikit::UICollectionView& collectionView,
                                                 const std::vector<uikit::IndexPath>& paths) override;

    const SearchResultPageCellViewModelPtr& viewModel() const { return viewModel_; }
    const std::optional<uikit::IndexPath>& tableViewCellIndexPath() const { return tableViewCellIndexPath_; }
    long displayedImageIndex() const { return displayedImageIndex_; }
    std::shared_ptr<SearchResultPageTableViewCellDelegate> resultCellDelegate() const {
        return resultCellDelegate_.lock();
    }

    std::weak_ptr<uikit::UIButton> favouriteButton;
    std::weak_ptr<uikit::UICollectionView> imageCollectionView;
    std::weak_ptr<uikit::UIPageControl> imagePageControl;
    std::weak_ptr<uikit::UILabel> priceLabel;
    std::weak_ptr<uikit::UILabel> extraInformationLabel;
    std::weak_ptr<uikit::UILabel> addressLabel;
    std::weak_ptr<uikit::UIView> remoteViewingView;
    std::weak_ptr<uikit::UIView> contactedView;
    std::weak_ptr<uikit::UIView> topView;
    std::weak_ptr<uikit::UIView> premiumView;
    std::weak_ptr<uikit::UIImageView> virtualTourImageView;
    std::weak_ptr<uikit::UIImageView> agencyImageView;
    std::weak_ptr<uikit::UIStackView> agencyDetailsStackView;
    std::weak_ptr<uikit::UIView> qualityPartnerBadgeView;
    std::weak_ptr<uikit::UIView> seenIndicatorView;

private:
    using PictureRegistration =
        uikit::UICollectionView::CellRegistration<SearchResultPageImageCollectionViewCell,
                                                  foundation::AnyHashable>;
    const PictureRegistration& cellRegistration();
    void fillImageCell(SearchResultPageImageCollectionViewCell& cell, const uikit::IndexPath& indexPath);
    /// The strip still shows the row it was filled for.
    bool stripShowsItsRow() const;
    void updatePageControlAccessibility();

    std::weak_ptr<SearchResultPageTableViewCellDelegate> resultCellDelegate_;
    SearchResultPageCellViewModelPtr viewModel_;
    std::optional<uikit::IndexPath> tableViewCellIndexPath_;
    long displayedImageIndex_ = 0;
    std::shared_ptr<uikit::UICollectionViewDiffableDataSource> diffableDataSource_;
    std::optional<PictureRegistration> cellRegistration_;
};

/// Registers the nibs "SearchResultPageTableViewCell" and "SearchResultPageImageCollectionViewCell"
/// with the main bundle.
void registerSearchResultPageTableViewCellNibs();

}  // namespace quelmoapp
