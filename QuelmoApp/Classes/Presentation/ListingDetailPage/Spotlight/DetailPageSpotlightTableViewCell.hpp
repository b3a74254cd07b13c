#pragma once
// The spotlight row's cells: a table cell holding the horizontal carousel and
// the card cell. A card cell remembers, in its tag, the item number it shows:
// a picture that arrives after the cell moved on to another card is dropped.

#include <memory>

#include "Platform/UIKit/UICollectionView.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightViewModel.hpp"

namespace quelmoapp {

class DetailPageSpotlightItemCollectionViewCell final : public uikit::UICollectionViewCell,
                                                        public cellregistration::NibReusable {
public:
    using uikit::UICollectionViewCell::UICollectionViewCell;

    void awakeFromNib() override;
    void configure(const std::shared_ptr<DetailPageSpotlightCollectionViewModel>& with);

    std::weak_ptr<uikit::UIImageView> spotlightImageView;
    std::weak_ptr<QMLabel> spotlightTitleLabel;
    std::weak_ptr<QMLabel> spotlightBodyLabel;
};

class DetailPageSpotlightTableViewCell final : public DetailPageTableViewCell,
                                               public DetailPageSpotlightViewModelDelegate,
                                               public uikit::UICollectionViewDataSource,
                                               public uikit::UICollectionViewDelegate {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void awakeFromNib() override;
    /// Takes the view model, becomes its delegate and loads the cards again.
    void configureCell(const DetailPageViewModelPtr& with) override;
    void detailPageSpotlightViewModelDidLoadItems() override;

    long collectionViewNumberOfItemsInSection(uikit::UICollectionView& collectionView, long section) override;
    std::shared_ptr<uikit::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        uikit::UICollectionView& collectionView, const uikit::IndexPath& indexPath) override;
    /// Runs the card's action; nothing is tracked.
    void collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView& collectionView,
                                                const uikit::IndexPath& indexPath) override;

    std::weak_ptr<uikit::UICollectionView> collectionView;
    const std::shared_ptr<DetailPageSpotlightViewModel>& model() const { return model_; }

private:
    std::shared_ptr<DetailPageSpotlightViewModel> model_;
};

void registerDetailPageSpotlightTableViewCellNib();

}  // namespace quelmoapp
