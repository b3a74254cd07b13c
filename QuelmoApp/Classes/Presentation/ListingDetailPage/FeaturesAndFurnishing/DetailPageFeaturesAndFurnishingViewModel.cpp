/*
 * Turns a listing's features into the bulleted text of the features section and picks the cell
 * that shows it. create yields a view model only for a listing that has features; the page then
 * asks it for its cell, and the cell asks it for allFeaturesText and whether the show-more button
 * is needed. Each feature's text is found by using its enum value as an index into a table of
 * localization keys, so table and enum must keep the same order.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingViewModel.hpp"

#include <array>
#include <string_view>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingTableViewCell.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// In the features' declaration order.
constexpr std::array<std::string_view, 48> featureLabelKeys{
    "insertion.formfield.label.animalAllowed",      "insertion.formfield.label.balcony",
    "insertion.formfield.label.hasGardenShed",      "insertion.formfield.label.hasCellar",
    "insertion.formfield.label.hasAttic",           "insertion.formfield.label.hasStoreRoom",
    "insertion.formfield.label.hasDishwasher",      "insertion.formfield.label.hasSteamer",
    "insertion.formfield.label.hasWashingMachine",  "insertion.formfield.label.hasTumbleDryer",
    "insertion.formfield.label.cableTv",            "insertion.formfield.label.firePlace",
    "insertion.formfield.label.withView",           "insertion.formfield.label.hasLakeView",
    "insertion.formfield.label.hasMountainView",    "insertion.formfield.label.onHillsideSouth",
    "insertion.formfield.label.isSmokingAllowed",   "insertion.formfield.label.wheelchairAccess",
    "insertion.formfield.label.isQuiet",            "insertion.formfield.label.family",
    "insertion.formfield.label.hasPlayground",      "insertion.formfield.label.parking",
    "insertion.formfield.label.garage",             "insertion.formfield.label.hasDoubleGarage",
    "insertion.formfield.label.hasGarageUnderground", "insertion.formfield.label.hasChargingStation",
    "insertion.formfield.label.lift",               "insertion.formfield.label.swimmingpool",
    "insertion.formfield.label.underLaw",           "insertion.formfield.label.plotConnected",
    "insertion.formfield.label.builtNew",           "insertion.formfield.label.isRefurbished",
    "insertion.formfield.label.isPartiallyRefurbished", "insertion.formfield.label.builtOld",
    "insertion.formfield.label.minergyCertified",   "insertion.formfield.label.minergyBuilt",
    "insertion.formfield.label.hasTiledStove",      "insertion.formfield.label.cornerHouse",
    "insertion.formfield.label.middleHouse",        "insertion.formfield.label.hasFlatSharingCommunity",
    "insertion.formfield.label.highfloor",          "insertion.formfield.label.powerSupply",
    "insertion.formfield.label.waterSupply",        "insertion.formfield.label.gasSupply",
    "insertion.formfield.label.sewageSupply",       "insertion.formfield.label.ramp",
    "insertion.formfield.label.liftingPlatform",    "insertion.formfield.label.underRoof",
};
}  // namespace

std::string localizedString(quelmodal::QMDEListingFeature feature) {
    // The enum's numeric value is the index, so a feature inserted in the middle of the enum needs
    // its key at the same place here, or the later features show the wrong label. A value of 48 or
    // more makes at() throw std::out_of_range instead of reading past the table.
    return foundation::NSLocalizedString(std::string(featureLabelKeys.at(static_cast<std::size_t>(feature))));
}

std::shared_ptr<DetailPageFeaturesAndFurnishingViewModel> DetailPageFeaturesAndFurnishingViewModel::create(
    std::shared_ptr<quelmodal::QMDEItem> listing) {
    // Null tells the caller to leave the section out. The other methods use listing_ unchecked, so
    // code that calls the public constructor directly must pass a listing itself.
    if (!listing || listing->features().empty()) return nullptr;
    return std::make_shared<DetailPageFeaturesAndFurnishingViewModel>(std::move(listing));
}

std::shared_ptr<DetailPageTableViewCell> DetailPageFeaturesAndFurnishingViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    // This type must remain the one whose configureCell accepts this view model; a different cell
    // would stop the program when configured.
    return cellregistration::dequeueReusableCell<DetailPageFeaturesAndFurnishingTableViewCell>(tableView, indexPath);
}

std::optional<foundation::NSAttributedString> DetailPageFeaturesAndFurnishingViewModel::allFeaturesText() const {
    const auto features = listing_->features();
    // create already turns away empty listings, but the constructor does not, so the case is
    // handled here too.
    if (features.empty()) return std::nullopt;
    std::string text;
    // Every entry begins with a line break, so the text starts with one too many; the trimming
    // below removes it. Two features "Balcony" and "Lift" give "\n•  Balcony\n•  Lift", which ends
    // up as two lines with no blank line on top.
    for (const auto feature : features) text += "\n\u2022  " + localizedString(feature);
    uikit::NSParagraphStyle paragraph;
    // The spacing applies between all lines of the text, including the wrapped lines of one long
    // feature.
    paragraph.lineSpacing = 10;
    using Style = QMAttributedString::Style;
    return QMAttributedString::interpolated(
               styled(foundation::trimmingCharacters(text, foundation::CharacterSet::whitespacesAndNewlines()),
                      {Style::qmFont(uikit::UIFontTextStyle::body), Style::color(quelmoGrey90()), Style::paragraph(paragraph)}))
        .rawValue();
}

}  // namespace quelmoapp
