/*
 * Builds the attachments row and its tappable link rows. The registered builder makes a cell with
 * a heading and an empty stack; configureCell then asks the view model for its link items and adds
 * one DetailPageAttachmentItemView for each that exists. Each item view keeps a copy of its item,
 * and a tap calls openURL on that copy.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
constexpr std::string_view attachmentsCellName = "DetailPageAttachmentsTableViewCell";
constexpr std::string_view attachmentItemName = "DetailPageAttachmentItemView";
}  // namespace

// Makes the views and sets the two outlets but no content; configure has to follow, since it
// supplies the icon, the title and the tap handling.
std::shared_ptr<DetailPageAttachmentItemView> DetailPageAttachmentItemView::loadFromNib() {
    namespace nibs = detailpagenibs;
    auto row = std::make_shared<DetailPageAttachmentItemView>(uikit::CGRect{0, 0, nibs::nibWidth, 44});
    auto icon = nibs::icon("attach", 20);
    auto title = nibs::label(uikit::UIFontTextStyle::body, quelmoBlue60());
    auto line = nibs::stack(uikit::UILayoutConstraintAxis::horizontal, 12, {icon, title});
    line->setAlignment(uikit::UIStackViewAlignment::center);
    nibs::pin(line, row, {10, 0, 10, 0});
    row->imageView = icon;
    row->contentLabel = title;
    return row;
}

void DetailPageAttachmentItemView::configure(const DetailPageAttachmentItemModel& with) {
    setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    setTranslatesAutoresizingMaskIntoConstraints(true);
    // The copy carries the address and the opener, so a later tap needs nothing from the cell or
    // its view model.
    model_ = with;
    detailpagelinks::requireOutlet(imageView, attachmentItemName)->setImage(uikit::UIImage::named(with.imageName));
    auto label = detailpagelinks::requireOutlet(contentLabel, attachmentItemName);
    label->setText(with.title);
    label->setTextColor(quelmoBlue60());
    label->setFont(ScaledFont::defaultQMFont()->font(uikit::UIFontTextStyle::body));
    // The intrinsic width depends on text and font, so it is measured after both are set. It is a
    // fixed number: changing the title afterwards would need a new constraint.
    auto width = label->widthAnchor().constraintEqualToConstant(label->intrinsicContentSize().width);
    // A weak wish only: where the row's stronger constraints call for another width, they win. The
    // priority is set before activation because UIKit does not let an installed constraint change
    // from required to optional.
    width->setPriority(50);
    width->setActive(true);
    addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
        sharedView(), uikit::selector<&DetailPageAttachmentItemView::tapHandler>("tapHandler:")));
    setUserInteractionEnabled(true);
}

void DetailPageAttachmentItemView::tapHandler(const std::shared_ptr<uikit::UITapGestureRecognizer>&) {
    // Until configure has run there is no item, and a tap does nothing.
    if (model_) model_->openURL();
}

void DetailPageAttachmentsTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    model_ = requireViewModel<DetailPageAttachmentsViewModel>(with);
    auto container = detailpagelinks::requireOutlet(containerStackView, attachmentsCellName);
    // The rows are built once per cell.
    if (!container->arrangedSubviews().empty()) return;
    // This order is the order on screen: document, advertiser's page, movie, YouTube. The list
    // holds the optionals themselves, so each item is built once for the loop.
    for (const auto& item : {model_->documentItemModel(), model_->adItemModel(), model_->movieItemModel(),
                             model_->youtubeItemModel()}) {
        // A missing link adds no view, so the remaining rows close up.
        if (!item) continue;
        auto row = DetailPageAttachmentItemView::loadFromNib();
        row->configure(*item);
        container->addArrangedSubview(row);
    }
}

void registerDetailPageAttachmentsTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(attachmentsCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageAttachmentsTableViewCell>(std::string(attachmentsCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 120});
            auto heading = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "detail.attachments.title");
            // Starts empty, and configureCell relies on that to tell whether the rows still have
            // to be built. The heading therefore sits in the outer stack; inside this one it would
            // count as a row and no links would be added.
            auto rows = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 0, {});
            nibs::pin(nibs::stack(uikit::UILayoutConstraintAxis::vertical, 4, {heading, rows}), cell->contentView(),
                      {12, nibs::margin, 12, nibs::margin});
            cell->containerStackView = rows;
            return {cell};
        });
}

}  // namespace quelmoapp
