/*
 * Maps each property category to its JSON text and to its older object-category code through one
 * constant table. The enum value is the row index, so both lookups by category are plain array
 * reads, while the lookup by text scans the rows and turns the index it finds back into a
 * category. The coding traits in the header use the two text functions, so the table also decides
 * which category texts decode. Enum, table and QMDTListingCategoriesCount therefore have to change
 * together, in the same order.
 */
#include "QuelmoDAL/Classes/Entities/QMDTListingCategories.hpp"

#include <array>
#include <string_view>

#include "QMCore/Classes/QMCConstants.hpp"

namespace quelmodal {

namespace {

// One row per enum case, found by position alone: nothing in the row names its case, so a row
// inserted or moved without the same change in the enum shifts the meaning of the rows after it.
// Too many rows do not compile, but too few do: the remaining rows would then hold an empty text
// and a null pointer.
struct CategoryRow {
    // Spelled out rather than derived from the case name, because the two do not follow one
    // pattern: biFamiliarHouse is "BIFAMILIAR_HOUSE", not "BI_FAMILIAR_HOUSE". The text has to
    // stay exactly as the service spells it, since it is compared as is.
    std::string_view rawValue;
    // Points at the core library's constant instead of repeating its text, so the code is spelled
    // in one place. An address can stand in a constexpr table even where the constant's value is
    // not known at compile time; the value is read when objectCategory runs. It must not be null
    // in any row.
    const std::string_view* objectCategory;
};

// In declaration order, so a case's number is its row.
constexpr std::array<CategoryRow, QMDTListingCategoriesCount> categoryRows{{
    {"APARTMENT", &qmcore::kQMObjectCategoryAPPT},
    {"ATTIC_FLAT", &qmcore::kQMObjectCategoryAPPT},
    {"BACHELOR_FLAT", &qmcore::kQMObjectCategoryAPPT},
    {"BIFAMILIAR_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"DOUBLE_GARAGE", &qmcore::kQMObjectCategoryPARK},
    {"DUPLEX", &qmcore::kQMObjectCategoryAPPT},
    {"FACTORY", &qmcore::kQMObjectCategoryINDUS},
    {"FARM", &qmcore::kQMObjectCategoryAGRI},
    {"FARM_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"FURNISHED_FLAT", &qmcore::kQMObjectCategoryAPPT},
    {"GARAGE", &qmcore::kQMObjectCategoryINDUS},
    {"HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"LOFT", &qmcore::kQMObjectCategoryAPPT},
    {"MOUNTAIN_FARM", &qmcore::kQMObjectCategoryAGRI},
    {"MULTIPLE_DWELLING", &qmcore::kQMObjectCategoryHOUSE},
    {"OPEN_SLOT", &qmcore::kQMObjectCategoryPARK},
    {"PARKING_SPACE", &qmcore::kQMObjectCategoryINDUS},
    {"PLOT", &qmcore::kQMObjectCategoryINDUS},
    {"ROOF_FLAT", &qmcore::kQMObjectCategoryAPPT},
    {"ROW_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"SINGLE_GARAGE", &qmcore::kQMObjectCategoryPARK},
    {"SINGLE_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"SINGLE_ROOM", &qmcore::kQMObjectCategoryAPPT},
    {"TERRACE_FLAT", &qmcore::kQMObjectCategoryAPPT},
    {"TERRACE_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"UNDERGROUND_SLOT", &qmcore::kQMObjectCategoryPARK},
    {"VILLA", &qmcore::kQMObjectCategoryHOUSE},
    {"CHALET", &qmcore::kQMObjectCategoryHOUSE},
    {"STUDIO", &qmcore::kQMObjectCategoryAPPT},
    {"COVERED_SLOT", &qmcore::kQMObjectCategoryPARK},
    {"OFFICE", &qmcore::kQMObjectCategoryINDUS},
    {"FLAT", &qmcore::kQMObjectCategoryAPPT},
    {"EXHIBITION_SPACE", &qmcore::kQMObjectCategoryINDUS},
    {"RETAIL", &qmcore::kQMObjectCategoryINDUS},
    {"BED_AND_BREAKFAST", &qmcore::kQMObjectCategoryGASTRO},
    {"HOTEL", &qmcore::kQMObjectCategoryGASTRO},
    {"WAREHOUSE", &qmcore::kQMObjectCategoryINDUS},
    {"WORKSHOP", &qmcore::kQMObjectCategoryINDUS},
    {"CAR_PARK", &qmcore::kQMObjectCategoryINDUS},
    {"BUNGALOW", &qmcore::kQMObjectCategoryHOUSE},
    {"CASTLE", &qmcore::kQMObjectCategoryHOUSE},
    {"FUEL_STATION", &qmcore::kQMObjectCategoryINDUS},
    {"CAFE_BAR", &qmcore::kQMObjectCategoryGASTRO},
    {"GARDEN_APARTMENT", &qmcore::kQMObjectCategoryAPPT},
    {"MAISONETTE", &qmcore::kQMObjectCategoryAPPT},
    {"RUSTICO", &qmcore::kQMObjectCategoryHOUSE},
    {"RETAIL_SPACE", &qmcore::kQMObjectCategoryINDUS},
    {"BOAT_DRY_DOCK", &qmcore::kQMObjectCategoryPARK},
    {"ALOTTMENT_GARDEN", &qmcore::kQMObjectCategoryGARDEN},
    {"SQUASH_BADMINTON", &qmcore::kQMObjectCategoryGASTRO},
    {"INDOOR_TENNIS_COURT", &qmcore::kQMObjectCategoryGASTRO},
    {"TENNIS_COURT", &qmcore::kQMObjectCategoryGASTRO},
    {"SPORTS_HALL", &qmcore::kQMObjectCategoryGASTRO},
    {"CAMPGROUND", &qmcore::kQMObjectCategoryGASTRO},
    {"OUTDOOR_SWIMMING_POOL", &qmcore::kQMObjectCategoryGASTRO},
    {"INDOOR_SWIMMING_POOL", &qmcore::kQMObjectCategoryGASTRO},
    {"GOLF_COURSE", &qmcore::kQMObjectCategoryGASTRO},
    {"HOSPITAL", &qmcore::kQMObjectCategoryINDUS},
    {"MINI_GOLF_COURSE", &qmcore::kQMObjectCategoryINDUS},
    {"NURSING_HOME", &qmcore::kQMObjectCategoryINDUS},
    {"RIDING_HALL", &qmcore::kQMObjectCategoryINDUS},
    {"SANATORIUM", &qmcore::kQMObjectCategoryINDUS},
    {"SAUNA", &qmcore::kQMObjectCategoryINDUS},
    {"SOLARIUM", &qmcore::kQMObjectCategoryINDUS},
    {"OLD_AGE_HOME", &qmcore::kQMObjectCategoryINDUS},
    {"INSTITUTION", &qmcore::kQMObjectCategoryINDUS},
    {"HOME", &qmcore::kQMObjectCategoryHOUSE},
    {"DISPLAY_WINDOW", &qmcore::kQMObjectCategoryINDUS},
    {"GRANNY_FLAT", &qmcore::kQMObjectCategoryHOUSE},
    {"BOAT_LANDING_STAGE", &qmcore::kQMObjectCategoryPARK},
    {"HORSE_BOX", &qmcore::kQMObjectCategoryPARK},
    {"BOAT_MOORING", &qmcore::kQMObjectCategoryPARK},
    {"CELLAR_COMPARTMENT", &qmcore::kQMObjectCategorySECONDARY},
    {"ATTIC_COMPARTMENT", &qmcore::kQMObjectCategorySECONDARY},
    {"HOUSE_PART", &qmcore::kQMObjectCategoryHOUSE},
    {"RESIDENTIAL_COMMERCIAL_BUILDING", &qmcore::kQMObjectCategoryINDUS},
    {"ENGADINE_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"PATRICIAN_HOUSE", &qmcore::kQMObjectCategoryINDUS},
    {"HOBBY_ROOM", &qmcore::kQMObjectCategorySECONDARY},
    {"AGRICULTURAL_INSTALLATION", &qmcore::kQMObjectCategoryAGRI},
    {"ATTIC", &qmcore::kQMObjectCategoryAPPT},
    {"RESTAURANT", &qmcore::kQMObjectCategoryGASTRO},
    {"COFFEEHOUSE", &qmcore::kQMObjectCategoryGASTRO},
    {"BAR", &qmcore::kQMObjectCategoryGASTRO},
    {"CLUB_DISCO", &qmcore::kQMObjectCategoryGASTRO},
    {"CASINO", &qmcore::kQMObjectCategoryGASTRO},
    {"MOVIE_THEATER", &qmcore::kQMObjectCategoryGASTRO},
    {"MOTEL", &qmcore::kQMObjectCategoryGASTRO},
    {"PUB", &qmcore::kQMObjectCategoryGASTRO},
    {"CAVE_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"RUSTIC_HOUSE", &qmcore::kQMObjectCategoryHOUSE},
    {"SHOP", &qmcore::kQMObjectCategoryINDUS},
    {"ADVERTISING_AREA", &qmcore::kQMObjectCategoryINDUS},
    {"COMMERCIAL", &qmcore::kQMObjectCategoryINDUS},
    {"STORAGE_ROOM", &qmcore::kQMObjectCategoryINDUS},
    {"PRACTICE", &qmcore::kQMObjectCategoryINDUS},
    {"KIOSK", &qmcore::kQMObjectCategoryINDUS},
    {"GARDENING", &qmcore::kQMObjectCategoryINDUS},
    {"CHEESE_FACTORY", &qmcore::kQMObjectCategoryINDUS},
    {"BUTCHER", &qmcore::kQMObjectCategoryINDUS},
    {"BAKERY", &qmcore::kQMObjectCategoryINDUS},
    {"HAIRDRESSER", &qmcore::kQMObjectCategoryINDUS},
    {"SHOPPING_CENTRE", &qmcore::kQMObjectCategoryINDUS},
    {"INDUSTRIAL_OBJECT", &qmcore::kQMObjectCategoryINDUS},
    {"ARCADE", &qmcore::kQMObjectCategoryINDUS},
    {"ATELIER", &qmcore::kQMObjectCategoryINDUS},
    {"LIBRARY", &qmcore::kQMObjectCategoryINDUS},
    {"LABORATORY", &qmcore::kQMObjectCategoryINDUS},
    {"PARTY_ROOM", &qmcore::kQMObjectCategoryINDUS},
    {"CARPENTRY_SHOP", &qmcore::kQMObjectCategoryINDUS},
    {"DEPARTMENT_STORE", &qmcore::kQMObjectCategoryINDUS},
    {"COVERED_PARKING_PLACE_BIKE", &qmcore::kQMObjectCategoryPARK},
    {"OUTDOOR_PARKING_PLACE_BIKE", &qmcore::kQMObjectCategoryPARK},
    {"BUILDING_LAND", &qmcore::kQMObjectCategoryPROP},
    {"AGRICULTURAL_LAND", &qmcore::kQMObjectCategoryPROP},
    {"COMMERCIAL_LAND", &qmcore::kQMObjectCategoryPROP},
    {"INDUSTRIAL_LAND", &qmcore::kQMObjectCategoryPROP},
    {"SHARED_APARTMENT", &qmcore::kQMObjectCategoryAPPT},
}};

}  // namespace

// Yields a view of a string literal, so the result stays valid for the whole run and needs no
// owner. It is the inverse of listingCategoryFromRawValue as long as no two rows share a text.
std::string_view rawValue(QMDTListingCategories category) {
    // The index is not checked: a value cast from a number outside 0 to 117 would read past the
    // table. atticFlat is 1 and gives row 1, "ATTIC_FLAT".
    return categoryRows[static_cast<std::size_t>(category)].rawValue;
}

// An unknown or empty text yields no category rather than a fallback, which leaves it to the
// caller to decide whether that is an error.
std::optional<QMDTListingCategories> listingCategoryFromRawValue(std::string_view text) {
    // A linear scan, because the rows follow the enum and are not sorted by text; a binary search
    // would need a second, sorted table. An unknown text costs 118 comparisons.
    for (std::size_t i = 0; i < categoryRows.size(); ++i) {
        // The cast is valid because i is both row and enum value: "GARAGE" matches at i = 10, and
        // the case numbered 10 is garage. With duplicate texts the first row would win.
        if (categoryRows[i].rawValue == text) return static_cast<QMDTListingCategories>(i);
    }
    return std::nullopt;
}

// Many categories share one code, so this mapping cannot be reversed. The code follows the table
// and not the wording: doubleGarage gives the PARK constant, while garage gives the INDUS one.
std::string_view objectCategory(QMDTListingCategories category) {
    // Follows the row's pointer and returns a copy of the view it finds there; the characters
    // still belong to the core library's constant.
    return *categoryRows[static_cast<std::size_t>(category)].objectCategory;
}

}  // namespace quelmodal
