#pragma once
// The picture carousel row: one page per picture with a counter, the
// placeholder without pictures, and the virtual-tour badge. Filled once.

#include <memory>
#include <vector>

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageViewModel.hpp"

namespace quelmoapp {

class DetailPageImageTableViewCell final : public DetailPageTableViewCell, public uikit::UIScrollViewDelegate {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void awakeFromNib() override;
    void layoutSubviews() override;
    /// Keeps the first view model it is given, also when a new one is published.
    void configureCell(const DetailPageViewModelPtr& with) override;
    /// Requests the picture of page `at` unless it was requested before.
    void loadImage(long at);
    void setPageNumber(long at);
    void scrollViewDidScroll(uikit::UIScrollView& scrollView) override;
    void clickVirtualTour(const std::shared_ptr<foundation::NSObject>& sender);

    std::vector<std::shared_ptr<DetailPageImageView>> imageViews() const;
    const std::shared_ptr<DetailPageImageViewModel>& model() const { return model_; }

    std::weak_ptr<uikit::UILabel> noImageLabel;
    std::weak_ptr<uikit::UIView> virtualTourView;
    std::weak_ptr<uikit::UIView> view;
    std::weak_ptr<uikit::UIScrollView> gallery;
    std::weak_ptr<uikit::UIView> pageView;
    std::weak_ptr<uikit::UILabel> pageViewLabel;

private:
    std::shared_ptr<DetailPageImageViewModel> model_;
};

void registerDetailPageImageTableViewCellNib();

}  // namespace quelmoapp
