#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsViewModel.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsTableViewCell.hpp"

namespace quelmoapp {

namespace {

using foundation::URLQueryItem;

std::optional<foundation::URL> toolURL(std::string_view baseKey, const std::vector<URLQueryItem>& items) {
    auto components = foundation::URLComponents::create(foundation::NSLocalizedString(std::string(baseKey)));
    if (!components) return std::nullopt;
    components->setQueryItems(items);
    return components->url();
}

void appendUtmQueryItems(std::vector<URLQueryItem>& items) {
    items.emplace_back("utm_source", "qel");
    items.emplace_back("utm_medium", "ios-qmref");
}

}  // namespace

DetailPageTipsAndToolsViewModel::DetailPageTipsAndToolsViewModel(
    std::shared_ptr<quelmodal::QMDEItem> listing, std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider)
    : listing_(std::move(listing)), firebaseProvider_(std::move(firebaseProvider)) {}

const std::string& DetailPageTipsAndToolsViewModel::languageCode() {
    // The application language, read once for the process.
    static const std::string code(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current())));
    return code;
}

std::shared_ptr<DetailPageTableViewCell> DetailPageTipsAndToolsViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageTipsAndToolsTableViewCell>(tableView, indexPath);
}

std::optional<foundation::URL> DetailPageTipsAndToolsViewModel::municipalityGuideURL() const {
    std::vector<URLQueryItem> items{{"lang", languageCode()}, {"offerType", offerWord()}};
    if (const auto zip = listing_->zip()) items.emplace_back("ao", *zip);
    items.emplace_back("utm_campaign",
                       "l-" + languageCode() + "!s-qel!m1-ios!m2-qmref!md-app2wb!z1-guide!z2-" + offerWord());
    appendUtmQueryItems(items);
    return toolURL("detailpage.tipsandtools.municipalityguide.url", items);
}

std::optional<foundation::URL> DetailPageTipsAndToolsViewModel::rentalDepositURL() const {
    return foundation::URL::create(foundation::NSLocalizedString("detailpage.tipsandtools.rentaldeposit.url"));
}

std::optional<foundation::URL> DetailPageTipsAndToolsViewModel::movingHelpURL() const {
    std::vector<URLQueryItem> items;
    appendUtmQueryItems(items);
    items.emplace_back("utm_campaign",
                       "l-" + languageCode() + "!s-qel!m1-ios!m2-qmref!md-app2wb!z1-movu!z2-" + offerWord());
    return toolURL("detailpage.tipsandtools.movinghelp.url", items);
}

std::optional<foundation::URL> DetailPageTipsAndToolsViewModel::debtCollectionURL() const {
    std::vector<URLQueryItem> items;
    appendUtmQueryItems(items);
    items.emplace_back("utm_campaign", "l-" + languageCode() + "!s-qel!m1-ios!m2-qmref!md-app2wb!z1-crif");
    return toolURL("detailpage.tipsandtools.debtcollection.url", items);
}

std::optional<foundation::URL> DetailPageTipsAndToolsViewModel::propertyValuationURL() const {
    const auto advID = listing_->advID();
    if (!advID) return std::nullopt;
    // As one path segment: an id cannot add path levels, a query or a fragment.
    const auto segment =
        foundation::addingPercentEncoding(*advID, foundation::URLCharacterSet::urlPathAllowed().removing("/;"));
    const auto text = foundation::stringWithFormat(
        foundation::NSLocalizedString("detailpage.tipsandtools.propertyvaluation.url"), {segment});
    if (!text) return std::nullopt;
    return foundation::URL::create(text.value());
}

std::optional<foundation::URL> DetailPageTipsAndToolsViewModel::moneyParkURL() const {
    std::vector<URLQueryItem> items;
    if (const auto zip = listing_->zip()) items.insert(items.begin(), URLQueryItem{"zipcode", *zip});
    if (const auto price = listing_->sellingPrice())
        items.insert(items.begin(), URLQueryItem{"price", plainNumberText(static_cast<double>(*price))});
    return toolURL("detailpage.tipsandtools.moneypark.url", items);
}

}  // namespace quelmoapp
