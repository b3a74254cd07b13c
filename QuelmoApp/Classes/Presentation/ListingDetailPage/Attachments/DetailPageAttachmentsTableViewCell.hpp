#pragma once
// The attachments row: a heading over one tappable row per link, built on the
// cell's first configuration only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

/// One link row: its icon and title; a tap opens the link.
class DetailPageAttachmentItemView final : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    /// A row from its layout.
    static std::shared_ptr<DetailPageAttachmentItemView> loadFromNib();

    void configure(const DetailPageAttachmentItemModel& with);
    void tapHandler(const std::shared_ptr<uikit::UITapGestureRecognizer>& sender);

    std::weak_ptr<uikit::UIImageView> imageView;
    std::weak_ptr<uikit::UILabel> contentLabel;
    const std::optional<DetailPageAttachmentItemModel>& model() const { return model_; }

private:
    std::optional<DetailPageAttachmentItemModel> model_;
};

class DetailPageAttachmentsTableViewCell final : public DetailPageTableViewCell {
public:
    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;

    std::weak_ptr<uikit::UIStackView> containerStackView;
    const std::shared_ptr<DetailPageAttachmentsViewModel>& model() const { return model_; }

private:
    std::shared_ptr<DetailPageAttachmentsViewModel> model_;
};

void registerDetailPageAttachmentsTableViewCellNib();

}  // namespace quelmoapp
