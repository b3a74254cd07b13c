/*
 * Decides whether a listing gets the promotion and supplies its texts and link. Everything shown
 * depends on one question, whether the listing is for rent, and each getter asks it afresh, so
 * nothing is cached and the getters can be called in any order. The cell reads the text and button
 * title when it is configured, but asks for the URL only on a tap.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPAViewModel.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "QuelmoApp/Classes/Core/QMAWebsite.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPATableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// Offer types other than rent count as buying, which keeps text, button title and campaign value
// in agreement for one listing.
bool isRentListing(const quelmodal::QMDEItem& listing) {
    return listing.offerType() == quelmodal::ListingOfferType::rent;
}
}  // namespace

std::shared_ptr<DetailPagePPAViewModel> DetailPagePPAViewModel::create(std::shared_ptr<quelmodal::QMDEItem> listing) {
    // The getters dereference the listing without a check, so a null one gets no model at all.
    if (!listing) return nullptr;
    const auto category = listing->objectCategory();
    // A listing without a category equals neither code and still gets the promotion.
    if (category == "PARK" || category == "INDUS") return nullptr;
    return std::make_shared<DetailPagePPAViewModel>(std::move(listing));
}

std::shared_ptr<DetailPageTableViewCell> DetailPagePPAViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPagePPATableViewCell>(tableView, indexPath);
}

std::optional<foundation::NSAttributedString> DetailPagePPAViewModel::marketingText() const {
    using Style = QMAttributedString::Style;
    const auto regular = {Style::qmFont(uikit::UIFontTextStyle::subheadline), Style::color(quelmoGrey90())};
    const auto bold = {Style::qmFont(uikit::UIFontTextStyle::headline), Style::color(quelmoGrey90())};
    if (!isRentListing(*listing_))
        return QMAttributedString::interpolated(styled(foundation::NSLocalizedString("detailpage.insertion.description.buy"), regular))
            .rawValue();
    const auto text = foundation::NSLocalizedString("detailpage.ios.insertion.description.rent");
    const auto emphasised = foundation::NSLocalizedString("detailpage.ios.insertion.description.rent.bold");
    // Searching for an empty string would succeed at position 0, so an empty bold part is treated
    // as not found and the whole text stays regular.
    const auto at = emphasised.empty() ? std::string::npos : text.find(emphasised);
    if (at == std::string::npos) return QMAttributedString::interpolated(styled(text, regular)).rawValue();
    // With the text "Rent out now today" and the bold part "now", the match is at 9: "Rent out "
    // stays regular, "now" turns bold, and " today" from position 12 is regular again.
    return QMAttributedString::interpolated(styled(text.substr(0, at), regular), styled(emphasised, bold),
                                            styled(text.substr(at + emphasised.size()), regular))
        .rawValue();
}

std::optional<std::string> DetailPagePPAViewModel::buttonText() const {
    return foundation::NSLocalizedString(isRentListing(*listing_) ? "detailpage.insertion.button.rent"
                                                                  : "detailpage.insertion.button.buy");
}

std::optional<foundation::URL> DetailPagePPAViewModel::marketingURL() const {
    const std::string offer = isRentListing(*listing_) ? "rent" : "buy";
    const std::string language(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current())));
    auto components = foundation::URLComponents::create("https://" + QMAWebsite::host() +
                                                        foundation::NSLocalizedString("detailpage.insertion.url"));
    if (!components) return std::nullopt;
    // For a rental and the language value "de", the campaign starts with "l-de!" and ends with
    // "z2-rent".
    components->setQueryItems(std::vector<foundation::URLQueryItem>{
        {"utm_source", "qel"},
        {"utm_medium", "ios-qmref"},
        {"utm_campaign", "l-" + language + "!cy-ch!s-qel!m1-ios!m2-qmref!md-app2wb!z1-submitad!z2-" + offer},
        {"in-app-qm", "ins"}});
    return components->url();
}

}  // namespace quelmoapp
