/*
 * Fills a fixed column of fact rows and a mortgage link beneath it. The nib closure builds every
 * row once, and configureCell then only changes texts and visibility, so it can run again with
 * another view model. Captions, row stacks and value labels share one index, which must match the
 * order of the view model's factRows. A tap on the link comes back through the text view's
 * delegate method, where it is tracked.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {

// The captions' keys, in the rows' order.
constexpr std::array<const char*, DetailPageMainInformationTableViewCell::factRowCount> mainInformationCaptionKeys = {
    "detail.mainInformation.numberOfRooms",
    "detail.mainInformation.numberOfApartments",
    "detail.mainInformation.numberOfToilets",
    "detail.mainInformation.numberOfToiletsGuest",
    "detail.mainInformation.numberOfBathrooms",
    "detail.mainInformation.numberOfShowers",
    "detail.mainInformation.floor",
    "detail.mainInformation.numberOfFloors",
    "detail.mainInformation.surfaceLiving",
    "detail.mainInformation.totalFloorSpace",
    "detail.mainInformation.singleFloorSpace",
    "detail.mainInformation.lotSize",
    "detail.mainInformation.cubage",
    "detail.mainInformation.ceilingHeight",
    "detail.mainInformation.hallHeight",
    "detail.mainInformation.floorLoad",
    "detail.mainInformation.elevatorCapacity",
    "detail.mainInformation.craneCapacity",
    "detail.mainInformation.grossPremium",
    "detail.mainInformation.yearLastRenovated",
    "detail.mainInformation.yearBuilt",
    "detail.mainInformation.availability",
};

// Turns a weak outlet into a strong pointer for the length of the call, and ends in fatalError
// when the view is gone or was never connected.
template <class T>
std::shared_ptr<T> mainInformationOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("DetailPageMainInformationTableViewCell: an outlet is not connected");
    return view;
}

}  // namespace

void DetailPageMainInformationTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    model_ = requireViewModel<DetailPageMainInformationViewModel>(with);
    const auto rows = model_->factRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // A fact without a value hides its whole row, caption included, and the stack view closes
        // the gap. Visibility is set both ways, so a row hidden for one listing returns for the
        // next.
        mainInformationOutlet(factStackViews[row])->setHidden(!rows[row].has_value());
        mainInformationOutlet(factValueLabels[row])->setText(rows[row]);
    }
    // Must come after the loop, which has just written the plain fact into this label. It replaces
    // the text of the last row, index 21, while that row's visibility still follows factRows.
    mainInformationOutlet(factValueLabels[factRowCount - 1])->setText(model_->availableFrom());

    const bool hideLink = model_->shouldHideFinancialAdvisoryIntegration();
    mainInformationOutlet(moneyParkContainerView)->setHidden(hideLink);
    // The link's text may stay as it was, since its container is hidden.
    if (hideLink) return;
    auto textView = mainInformationOutlet(moneyParkTextView);
    // Needed for the tap to reach textViewShouldInteractWithURL. The reference is weak because the
    // cell already owns the text view.
    textView->setDelegate(uikit::weakAs<uikit::UITextViewDelegate>(*this));
    foundation::NSAttributedStringAttributes attributes{
        {std::string(uikit::NSFontAttributeName), ScaledFont("OpenSans").font(uikit::UIFontTextStyle::body)},
        {std::string(uikit::NSForegroundColorAttributeName), quelmoBlue60()},
    };
    // Without an address the title still appears in the link colour, but carries no link to tap.
    if (const auto url = model_->moneyParkURL()) attributes.emplace(std::string(uikit::NSLinkAttributeName), *url);
    textView->setAttributedText(foundation::NSAttributedString(
        foundation::NSLocalizedString("listing.detail.moneyPark.buttonTitle"), attributes));
}

bool DetailPageMainInformationTableViewCell::textViewShouldInteractWithURL(uikit::UITextView&, const foundation::URL&,
                                                                           foundation::NSRange,
                                                                           uikit::UITextItemInteraction) {
    // Without a view model there is no listing to report, yet the link still opens.
    if (model_)
        QMAnalytics::DetailPage::tapOnMoneyParkComparison(
            *model_->listing(), QMAnalytics::DetailPage::MortgageComparisonSection::mainInformation)
            .track();
    return true;
}

void registerDetailPageMainInformationTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "DetailPageMainInformationTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell =
                std::make_shared<DetailPageMainInformationTableViewCell>("DetailPageMainInformationTableViewCell");
            cell->setFrame({0, 0, nibs::nibWidth, 400});
            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {});
            auto heading = std::make_shared<QMLabel>();
            heading->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::title3));
            heading->setTextColor(quelmoGrey90());
            heading->setText(foundation::NSLocalizedString("detail.mainInformation.title"));
            column->addArrangedSubview(heading);
            cell->mainInformationLabel = heading;
            // One pass fills the same index in both outlet arrays. To add a fact, change
            // factRowCount, the caption keys and factRows together, and keep availability last,
            // because configureCell addresses it as the final row.
            for (std::size_t row = 0; row < DetailPageMainInformationTableViewCell::factRowCount; ++row) {
                auto caption = std::make_shared<QMLabel>();
                caption->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::subheadline));
                caption->setTextColor(quelmoGrey60());
                // Zero means no limit, so a long caption wraps within its half of the row instead
                // of being cut off.
                caption->setNumberOfLines(0);
                // A key list shorter than factRowCount would still compile and leave null pointers
                // at its end, so the two have to be kept equal by hand.
                caption->setText(foundation::NSLocalizedString(mainInformationCaptionKeys[row]));
                auto value = nibs::label(uikit::UIFontTextStyle::subheadline, quelmoGrey90());
                value->setTextAlignment(uikit::NSTextAlignment::right);
                auto line = nibs::stack(uikit::UILayoutConstraintAxis::horizontal, 12, {caption, value});
                // Equal halves line the values up across all rows, whatever the length of their
                // captions.
                line->setDistribution(uikit::UIStackViewDistribution::fillEqually);
                column->addArrangedSubview(line);
                cell->factStackViews[row] = line;
                cell->factValueLabels[row] = value;
                cell->informationLabels.push_back(caption);
            }
            auto container = uikit::UIView::create(uikit::CGRect{});
            auto textView = std::make_shared<uikit::UITextView>(uikit::CGRect{});
            // Links in a text view respond to taps only while it is not editable.
            textView->setEditable(false);
            // With scrolling off, the text view reports the height of its text, which the column
            // needs to give it room.
            textView->setScrollEnabled(false);
            // The container, not the text view, is the column's arranged view, so hiding it
            // removes the link together with its spacing.
            nibs::pin(textView, container, {4, 0, 0, 0});
            column->addArrangedSubview(container);
            cell->moneyParkTextView = textView;
            cell->moneyParkContainerView = container;
            // Pinning the column to the content view lets the row's height follow the facts that
            // are visible.
            nibs::pin(column, cell->contentView(), {20, nibs::margin, 20, nibs::margin});
            return {cell};
        });
}

}  // namespace quelmoapp
