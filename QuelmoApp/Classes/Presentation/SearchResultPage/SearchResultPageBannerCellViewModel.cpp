/*
 * Turns a banner's position, language, offer type and page into an ad unit path, and the search
 * around it into the key-values of the ad request.
 * SearchResultPageBannerCellViewModel::customTargeting() checks the permission first, then lets
 * customTargetingValues() read the criteria into a CustomTargeting, encode that to a dictionary
 * and copy it into a plain text map. The partner keywords are added last. An encoding error
 * travels up as the failed Result, while missing data only leaves entries out. The hash at the end
 * covers the same four fields that a Banner's equality compares.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCellViewModel.hpp"

#include <cmath>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "PLXconnect/PLXAdManager.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QuelmoApp/Generated/AdSettings.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"

namespace quelmoapp {

std::string_view adNetworkCode() { return generated::adNetworkCode; }
std::string_view adSiteName() { return generated::adSiteName; }

// Adding 2 before the second remainder keeps a negative index in range: -1 % 2 is -1, which
// becomes 1 and gives "inside-full-pos2".
std::string Banner::unitId() const { return "inside-full-pos" + std::to_string(((index % 2) + 2) % 2 + 1); }

std::optional<std::string> Banner::unitPath() const {
    // The offer type is compared before the lower-casing below, so only the exact text "rent"
    // selects the rent segment. Anything else, a missing offer type included, goes to "buy".
    std::string path = "/" + std::string(adNetworkCode()) + "/" + publisher + "-" + std::string(adSiteName()) + "/" +
                       unitId() + "/" + (offerType == std::optional<std::string>("rent") ? "rent" : "buy") + "/" +
                       pageType;
    // std::tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

std::string NumericRange::stringValue() const {
    // Fractions are cut toward zero, not rounded: from 2.5 with no upper bound gives "2 - /", and
    // a range with neither bound gives "/ - /".
    const auto bound = [](const std::optional<double>& value) {
        return value ? std::to_string(static_cast<long long>(std::trunc(*value))) : std::string("/");
    };
    return bound(from) + " - " + bound(to);
}

namespace {

using quelmodal::SearchCriterionID;

// One text per targeting key; the optional ones are left out when missing.
struct CustomTargeting {
    std::string pageType;
    std::string language;
    std::string environment;
    std::optional<std::string> geoTerm;
    std::optional<std::string> geoSearch;
    std::optional<std::string> chooseType;
    std::optional<std::string> offerType;
    std::optional<std::string> city;
    std::optional<std::string> objectType;
    std::string price;
    std::optional<std::string> zip;
    std::string rentPriceRange;
    std::string livingAreaRange;
    std::string roomsRange;
    std::string yearsBuildRange;
    std::string surfaceRange;

    // Copies everything out of the search at once, so encode() later works on plain texts and
    // needs no access to the search parameter.
    CustomTargeting(const quelmodal::QMDESearchParameter& searchParameter, std::string givenPageType)
        : pageType(std::move(givenPageType)) {
        language = std::string(qmutils::currentLanguageCode());
        // Only the exact configuration name "DEBUG" reports as debug; every other build counts as
        // prod.
        environment = qmcore::QMCUtilities::buildConfigurationName() == "DEBUG" ? "debug" : "prod";
        // The criteria are read once, through the table every mapper uses.
        const auto criteria = quelmodal::SearchCriteria::read(searchParameter);
        // Null areas and areas without a tag are skipped, and the rest join with commas, as in
        // "a,b". A list that holds no tags still sets both fields, to an empty text; only a
        // missing list leaves them unset.
        if (auto areas = criteria.geoAreas()) {
            std::string tags;
            for (const auto& area : *areas) {
                if (!area || !area->tag()) continue;
                if (!tags.empty()) tags += ",";
                tags += *area->tag();
            }
            geoTerm = tags;
            geoSearch = tags;
        }
        chooseType = criteria.text(SearchCriterionID::chooseType);
        offerType = criteria.text(SearchCriterionID::offerType);
        city = criteria.text(SearchCriterionID::city);
        objectType = criteria.text(SearchCriterionID::objectType);
        zip = criteria.text(SearchCriterionID::zip);
        // Lower and upper bound of one criterion in a single text. The range fields are not
        // optional, so a search without a price still carries "/ - /" for it.
        const auto range = [&criteria](SearchCriterionID id) {
            return NumericRange{criteria.decimal(id), criteria.upperDecimal(id)}.stringValue();
        };
        price = range(SearchCriterionID::price);
        rentPriceRange = range(SearchCriterionID::rent);
        livingAreaRange = range(SearchCriterionID::surfaceLiving);
        roomsRange = range(SearchCriterionID::rooms);
        yearsBuildRange = range(SearchCriterionID::yearBuilt);
        surfaceRange = range(SearchCriterionID::surfaceProperty);
    }

    // Called by the dictionary encoder. These key names become the keys of the targeting map
    // unchanged, so renaming one changes what the ad request carries.
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(pageType, "cl_kvpagetype");
        container.encode(language, "cl_kvlanguage");
        container.encode(environment, "cl_kvenv");
        container.encodeIfPresent(geoTerm, "cl_kvgeo_term");
        container.encodeIfPresent(geoSearch, "geosearch");
        container.encodeIfPresent(chooseType, "cl_kvchoosetype");
        container.encodeIfPresent(offerType, "cl_kvoffer_type");
        container.encodeIfPresent(city, "cl_kvcity");
        container.encodeIfPresent(objectType, "cl_kvobject_type");
        container.encode(price, "cl_kvprice");
        container.encodeIfPresent(zip, "cl_kvzip");
        container.encode(rentPriceRange, "cl_kvrentprice_ran");
        container.encode(livingAreaRange, "cl_kvlivingarea_ran");
        container.encode(roomsRange, "cl_kvroom_ran");
        container.encode(yearsBuildRange, "cl_kvyearbuilt_ran");
        container.encode(surfaceRange, "cl_kvsurface");
    }
};

}  // namespace

foundation::Result<SearchResultPageBannerCellViewModel::Targeting> customTargetingValues(
    const quelmodal::QMDESearchParameter& searchParameter, const std::string& pageType) {
    auto encoded = quelmodal::DictionaryEncoder::encode(CustomTargeting(searchParameter, pageType));
    if (!encoded) return encoded.error();
    SearchResultPageBannerCellViewModel::Targeting targeting;
    // An encoding that yields no dictionary is a success with no key-values, unlike the error
    // above.
    if (!encoded.value()) return targeting;
    for (const auto& entry : *encoded.value()) {
        const auto* text = entry.value.asString();
        // Anything but texts throughout counts as no targeting at all.
        if (!text) return SearchResultPageBannerCellViewModel::Targeting{};
        targeting[entry.key] = *text;
    }
    return targeting;
}

SearchResultPageBannerCellViewModel::SearchResultPageBannerCellViewModel(
    Banner banner, std::shared_ptr<quelmodal::QMDESearchParameter> searchParam, bool allowsTargeting)
    : banner_(std::move(banner)), searchParam_(std::move(searchParam)), allowsTargeting_(allowsTargeting) {}

foundation::Result<SearchResultPageBannerCellViewModel::Targeting> SearchResultPageBannerCellViewModel::customTargeting()
    const {
    // Checked before anything else, so without permission neither the search nor the partner
    // keywords are read.
    if (!allowsTargeting_) return Targeting{};
    Targeting targeting;
    // A banner without a search is no error; it can still carry the partner keywords.
    if (searchParam_) {
        auto values = customTargetingValues(*searchParam_, banner_.pageType);
        if (!values) return values.error();
        targeting = std::move(values.value());
    }
    std::string keywords;
    // Missing keywords count as an empty list, which leaves the joined text empty and the key out
    // of the map.
    for (const auto& keyword : plxconnect::PLXAdManager().keywords().value_or(std::vector<std::string>{})) {
        if (!keywords.empty()) keywords += ",";
        keywords += keyword;
    }
    // Written after the search's values, so it would replace an entry of the same key.
    if (!keywords.empty()) targeting["plx_keywords"] = keywords;
    return targeting;
}

}  // namespace quelmoapp

std::size_t std::hash<quelmoapp::Banner>::operator()(const quelmoapp::Banner& banner) const noexcept {
    std::size_t seed = std::hash<long>{}(banner.index);
    // Each step folds the seed so far into the next value, so the order of the calls matters and
    // the same two texts swapped between publisher and page type normally hash differently.
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
    // A missing offer type hashes as a one-character marker, not as an empty text, because
    // equality also tells the two apart.
    mix(std::hash<std::string>{}(banner.offerType.value_or("\x01")));
    mix(std::hash<std::string>{}(banner.publisher));
    mix(std::hash<std::string>{}(banner.pageType));
    return seed;
}
