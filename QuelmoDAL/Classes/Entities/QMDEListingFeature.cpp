/*
 * Pairs each listing feature with the text that records store for it, in one constant table. Both
 * lookups scan this table from the top, and the list of features is copied from its first column
 * at compile time, so a feature and its text are joined in a single place. Nothing here changes at
 * run time, so calls need neither an order nor a lock.
 */
#include "QuelmoDAL/Classes/Entities/QMDEListingFeature.hpp"

namespace quelmodal {

namespace {

struct FeatureText {
    QMDEListingFeature feature;
    std::string_view text;
};

// The row order becomes the order of allListingFeatures(), which promises declaration order, so a
// new enumerator needs its row at the same position and the array size of 48 raised with it.
// Changing a text would leave records that hold the old one without a match.
constexpr FeatureText kFeatureTexts[] = {
    {QMDEListingFeature::petsAllowed, "petsAllowed"},
    {QMDEListingFeature::balcony, "balcony"},
    {QMDEListingFeature::gardenShed, "gardenShed"},
    {QMDEListingFeature::cellar, "cellar"},
    {QMDEListingFeature::attic, "attic"},
    {QMDEListingFeature::storeRoom, "storeRoom"},
    {QMDEListingFeature::diswasher, "diswasher"},
    {QMDEListingFeature::steamer, "steamer"},
    {QMDEListingFeature::washingMachine, "washingMachine"},
    {QMDEListingFeature::tumbleDryer, "tumbleDryer"},
    {QMDEListingFeature::cableTv, "cableTv"},
    {QMDEListingFeature::fireplace, "fireplace"},
    {QMDEListingFeature::niceView, "niceView"},
    {QMDEListingFeature::lakeView, "lakeView"},
    {QMDEListingFeature::mountainView, "mountainView"},
    {QMDEListingFeature::onHillsideSouth, "onHillsideSouth"},
    {QMDEListingFeature::smokingAllowed, "smokingAllowed"},
    {QMDEListingFeature::wheelchairAccessible, "wheelchairAccessible"},
    {QMDEListingFeature::quiet, "quiet"},
    {QMDEListingFeature::childFriendly, "childFriendly"},
    {QMDEListingFeature::playground, "playground"},
    {QMDEListingFeature::parking, "parking"},
    {QMDEListingFeature::garage, "garage"},
    {QMDEListingFeature::doubleGarage, "doubleGarage"},
    {QMDEListingFeature::undergroundGarage, "undergroundGarage"},
    {QMDEListingFeature::chargingStation, "chargingStation"},
    {QMDEListingFeature::elevator, "elevator"},
    {QMDEListingFeature::swimmingPool, "swimmingPool"},
    {QMDEListingFeature::buildingLawRestrictions, "buildingLawRestrictions"},
    {QMDEListingFeature::connectedBuildingLand, "connectedBuildingLand"},
    {QMDEListingFeature::newBuilding, "newBuilding"},
    {QMDEListingFeature::refurbished, "refurbished"},
    {QMDEListingFeature::partiallyRefurbished, "partiallyRefurbished"},
    {QMDEListingFeature::oldBuilding, "oldBuilding"},
    {QMDEListingFeature::minergieCertified, "minergieCertified"},
    {QMDEListingFeature::minergieGeneral, "minergieGeneral"},
    {QMDEListingFeature::tiledStove, "tiledStove"},
    {QMDEListingFeature::cornerHouse, "cornerHouse"},
    {QMDEListingFeature::middleHouse, "middleHouse"},
    {QMDEListingFeature::flatSharingCommunity, "flatSharingCommunity"},
    {QMDEListingFeature::groundFloorRaised, "groundFloorRaised"},
    {QMDEListingFeature::powerSupply, "powerSupply"},
    {QMDEListingFeature::waterSupply, "waterSupply"},
    {QMDEListingFeature::gasSupply, "gasSupply"},
    {QMDEListingFeature::sewageSupply, "sewageSupply"},
    {QMDEListingFeature::ramp, "ramp"},
    {QMDEListingFeature::liftingPlatform, "liftingPlatform"},
    {QMDEListingFeature::underRoof, "underRoof"},
};

}  // namespace

const std::array<QMDEListingFeature, 48>& allListingFeatures() {
    // Built at compile time, with static storage, so the returned reference stays valid for the
    // whole program. A table of fewer than 48 rows would stop compilation at the read past its
    // end, while a 49th row would be left out without a message.
    static constexpr std::array<QMDEListingFeature, 48> features = [] {
        std::array<QMDEListingFeature, 48> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = kFeatureTexts[i].feature;
        return all;
    }();
    return features;
}

std::string_view rawValue(QMDEListingFeature feature) {
    for (const auto& entry : kFeatureTexts) {
        if (entry.feature == feature) return entry.text;
    }
    // Reached by a value that has no row, such as an integer cast to the enum.
    return {};
}

std::optional<QMDEListingFeature> listingFeatureFromRawValue(std::string_view raw) {
    for (const auto& entry : kFeatureTexts) {
        // Compares length and characters, so "Balcony" does not match "balcony".
        if (entry.text == raw) return entry.feature;
    }
    return std::nullopt;
}

}  // namespace quelmodal
