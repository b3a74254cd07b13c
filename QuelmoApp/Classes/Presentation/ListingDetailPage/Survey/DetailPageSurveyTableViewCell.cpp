/*
 * Decides whether the survey row exists, builds its cell in code and opens the survey when the
 * button is tapped. The view model is created only with a listing, an enabled flag and a usable
 * address, so the cell can use all of them unchecked once configured. The nib has to be registered
 * before a table view can dequeue the cell by its name.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Survey/DetailPageSurveyTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// Registration and the cell's reuse identifier share this one name, which keeps them from drifting
// apart.
constexpr std::string_view surveyCellName = "DetailPageSurveyTableViewCell";
}  // namespace

std::shared_ptr<DetailPageSurveyViewModel> DetailPageSurveyViewModel::create(std::shared_ptr<quelmodal::QMDEItem> listing,
                                                                           std::shared_ptr<QMAFirebase> firebase) {
    if (!firebase) firebase = QMAFirebase::sharedInstance();
    // The listing is required because a tap dereferences it for the tracking event; the
    // configuration is tested for null before its flag is read.
    if (!listing || !firebase || !firebase->ndpSurveyEnabled()) return nullptr;
    // The query is appended as plain text, so the localized address must not carry a query or
    // fragment of its own: "a/b" becomes "a/b?in-app-qm=ios", while "a/b?x=1" would end up with
    // two question marks.
    auto url = foundation::URL::create(foundation::NSLocalizedString("listing.detail.survey.url") + "?in-app-qm=ios");
    if (!url) return nullptr;
    return std::make_shared<DetailPageSurveyViewModel>(std::move(listing), std::move(*url));
}

std::shared_ptr<DetailPageTableViewCell> DetailPageSurveyViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageSurveyTableViewCell>(tableView, indexPath);
}

void DetailPageSurveyTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    model_ = requireViewModel<DetailPageSurveyViewModel>(with);
}

void DetailPageSurveyTableViewCell::fillOutSurveyButtonTapped(const std::shared_ptr<foundation::NSObject>&) {
    // A cell has no view model until configureCell runs, so a tap before that does nothing.
    if (!model_) return;
    const auto& url = model_->surveyURL();
    // The tracking event and the error text are built up front and handed over with the address;
    // the button goes along as a locked pointer, which is null if the button no longer exists.
    detailpagelinks::openCheckedInAppBrowser(*this, url, QMAnalytics::DetailPage::surveyListing(*model_->listing()),
                                             "Error opening url " + url.absoluteString() + " to start the survey!",
                                             fillOutSurveyButton.lock());
}

void registerDetailPageSurveyTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(surveyCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            // Each call of this builder makes a new cell with its own labels and button, so cells
            // share no views.
            auto cell = std::make_shared<DetailPageSurveyTableViewCell>(std::string(surveyCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 130});
            auto title = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "listing.detail.survey.title");
            auto text = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90(), "listing.detail.survey.description");
            auto button = nibs::linkButton("listing.detail.survey.button");
            // The button calls the handler on the very cell built here, so the cell must exist
            // before its button is wired.
            button->addTarget(cell, uikit::selector<&DetailPageSurveyTableViewCell::fillOutSurveyButtonTapped>(
                                        "fillOutSurveyButtonTapped:"),
                              uikit::UIControlEventTouchUpInside);
            nibs::pin(nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {title, text, button}),
                      cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            // The cell's own reference is weak; the button lives on through the view hierarchy it
            // was just pinned into.
            cell->fillOutSurveyButton = button;
            return {cell};
        });
}

}  // namespace quelmoapp
