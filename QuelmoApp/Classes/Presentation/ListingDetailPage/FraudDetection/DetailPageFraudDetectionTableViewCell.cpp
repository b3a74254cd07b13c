/*
 * Warns about fraud in a listing and opens the web page for reporting it. The view model's create
 * derives the report address from the listing's own page address and gives nothing when that
 * fails, so an existing view model has an address to open. configureCell keeps the view model and
 * fills the outlets with localized text; a tap on the button hands address, event and failure
 * message to openCheckedInAppBrowser. The registration function builds the layout and must connect
 * all three outlets, since configureCell stops the program without them.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FraudDetection/DetailPageFraudDetectionTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// Nib name, reuse name and prefix of the missing-outlet message; it must match the class name.
constexpr std::string_view fraudCellName = "DetailPageFraudDetectionTableViewCell";
}  // namespace

// Returns null for a missing listing, a listing without a page address, or an address that cannot
// be built, so callers must check the result before adding the section.
std::shared_ptr<DetailPageFraudDetectionViewModel> DetailPageFraudDetectionViewModel::create(
    std::shared_ptr<quelmodal::QMDEItem> listing) {
    if (!listing) return nullptr;
    const auto page = listing->objectURL();
    if (!page) return nullptr;
    // A page address that already has a query continues it rather than starting a second one.
    const auto separator = page->query() ? "&" : "?";
    // A page ending in "/123" becomes "/123?reportFraud=true&...&in-app-qm=ios", and one ending in
    // "/123?a=1" becomes "/123?a=1&reportFraud=true&...". The localized part goes in as it is,
    // without escaping, so each translation must already be valid inside a query.
    auto url = foundation::URL::create(page->absoluteString() + separator + "reportFraud=true&" +
                                       foundation::NSLocalizedString("detail.fraud.mweb.tracking.pathcomponent") +
                                       "&in-app-qm=ios");
    if (!url) return nullptr;
    return std::make_shared<DetailPageFraudDetectionViewModel>(std::move(listing), std::move(*url));
}

std::shared_ptr<DetailPageTableViewCell> DetailPageFraudDetectionViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    // The cell type here and the view model type required in configureCell are a pair; change them
    // together.
    return cellregistration::dequeueReusableCell<DetailPageFraudDetectionTableViewCell>(tableView, indexPath);
}

std::string DetailPageFraudDetectionTableViewCell::descriptionText() {
    std::string text;
    for (const char* key : {"detail_attempted_fraud_message_1", "detail_attempted_fraud_message_2",
                            "detail_attempted_fraud_message_3", "detail_attempted_fraud_message_4"}) {
        // The break goes before each warning but the first, so four warnings give three breaks and
        // no empty line at either end.
        if (!text.empty()) text += "\n";
        text += "\u2022   " + foundation::NSLocalizedString(key);
    }
    return text;
}

void DetailPageFraudDetectionTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    // Kept for fraudButtonTapped, which needs both the address and the listing; a reused cell
    // replaces the former listing's model here.
    model_ = requireViewModel<DetailPageFraudDetectionViewModel>(with);
    uikit::NSParagraphStyle paragraph;
    paragraph.lineSpacing = 10;
    // Wrapped lines of a warning start under its text, not under the bullet.
    paragraph.headIndent = 21;
    using Style = QMAttributedString::Style;
    detailpagelinks::requireOutlet(fraudDetectionInfo, fraudCellName)
        ->setAttributedText(QMAttributedString::interpolated(
                                styled(descriptionText(), {Style::qmFont(uikit::UIFontTextStyle::body),
                                                           Style::color(quelmoGrey90()), Style::paragraph(paragraph)}))
                                .rawValue());
    detailpagelinks::requireOutlet(fraudDetectionButton, fraudCellName)
        ->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    detailpagelinks::requireOutlet(fraudDetectionTitle, fraudCellName)
        ->setText(foundation::NSLocalizedString("detail_attempted_fraud_title"));
}

void DetailPageFraudDetectionTableViewCell::fraudButtonTapped(const std::shared_ptr<foundation::NSObject>&) {
    // The button is connected as soon as the layout is built, so a tap could arrive before the
    // cell has been configured.
    if (!model_) return;
    const auto& url = model_->fraudDetectionURL();
    // The button goes along as the sender, the view the page presents from. It is locked without
    // requireOutlet, so a missing button is passed on as null and does not stop the program here.
    detailpagelinks::openCheckedInAppBrowser(
        *this, url, QMAnalytics::DetailPage::fraudDetectionReportListing(*model_->listing()),
        "Error opening url " + url.absoluteString() + " to report a fraudaulent listing!", fraudDetectionButton.lock());
}

void registerDetailPageFraudDetectionTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(fraudCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageFraudDetectionTableViewCell>(std::string(fraudCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 260});
            // Title and info start without text, because configureCell sets both; the button's
            // title is set here once and configureCell refreshes only its colour.
            auto title = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90());
            auto info = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            auto button = nibs::linkButton("detail_attempted_fraud_button");
            button->addTarget(cell, uikit::selector<&DetailPageFraudDetectionTableViewCell::fraudButtonTapped>(
                                        "fraudButtonTapped:"),
                              uikit::UIControlEventTouchUpInside);
            nibs::pin(nibs::stack(uikit::UILayoutConstraintAxis::vertical, 10, {title, info, button}),
                      cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            // Weak outlets: the content view's hierarchy keeps the three views alive after this
            // function returns.
            cell->fraudDetectionTitle = title;
            cell->fraudDetectionInfo = info;
            cell->fraudDetectionButton = button;
            return {cell};
        });
}

}  // namespace quelmoapp
