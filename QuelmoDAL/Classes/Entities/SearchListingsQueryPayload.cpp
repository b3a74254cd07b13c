/*
 * Translates search criteria between their stored texts, their enum values and the category lists
 * of the listing search, and writes the query and reads its answers through the coder. A text
 * becomes an enum value by scanning a table, while an enum value finds its text or its category
 * lists by its position, so the order of the enums and of the tables must agree. The category
 * lists are built on first use, combined into one table per vocabulary and handed out by reference
 * for the life of the process. Encoding goes member by member by hand, whereas decoding follows
 * the field lists that the answer types declare.
 */
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"

#include <array>
#include <utility>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/DateFormatter.hpp"

namespace quelmodal {

namespace {

// Scans the table from the top and compares whole texts, case included, so "Asc" or "asc " finds
// nothing. The tables below hold each text once, so a lookup does not depend on the order of their
// rows; only the opposite direction does.
template <class E, std::size_t N>
std::optional<E> searchEnumFromRawValue(const std::array<std::pair<E, std::string_view>, N>& table,
                                        std::string_view text) {
    for (const auto& [value, raw] : table)
        if (raw == text) return value;
    // Unknown text is an ordinary outcome and not an error; the caller decides what an absent
    // value means.
    return std::nullopt;
}

// Uses the number of the enum value as the row index and never looks at the enum value stored in
// the row. Row n must therefore belong to the case with number n. A row out of place would still
// compile but return another case's text, and the two directions would then disagree.
template <class E, std::size_t N>
std::string_view searchEnumRawValue(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    // The index is not checked against N, so a new enum case needs its row in the table before it
    // is passed here.
    return table[static_cast<std::size_t>(value)].second;
}

// Rows follow the declaration order of SortType: topListing has number 2, so its text is read from
// the third row. The coding traits of SortType write and read these texts, so changing one changes
// the encoded form.
constexpr std::array<std::pair<SortType, std::string_view>, 6> sortTypeTable{{
    {SortType::dateCreated, "dateCreated"},
    {SortType::numberOfRooms, "numberOfRooms"},
    {SortType::topListing, "topListing"},
    {SortType::listingType, "listingType"},
    {SortType::monthlyRent, "monthlyRent"},
    {SortType::purchasePrice, "purchasePrice"},
}};

// Same rule as above: asc is number 0 and desc number 1, and the rows must stay in that order.
constexpr std::array<std::pair<SortDirection, std::string_view>, 2> sortDirectionTable{{
    {SortDirection::asc, "asc"},
    {SortDirection::desc, "desc"},
}};

// One row per ChooseType case, in declaration order. Adding a case means adding its row at the
// same position and raising the 33 both here and in chooseTypeLists().
constexpr std::array<std::pair<ChooseType, std::string_view>, 33> chooseTypeTable{{
    {ChooseType::purchorrentall, "purchorrentall"},
    {ChooseType::purchorrentbobj, "purchorrentbobj"},
    {ChooseType::purchorrentbof, "purchorrentbof"},
    {ChooseType::purchorrentflatorhouse, "purchorrentflatorhouse"},
    {ChooseType::purchorrentflat, "purchorrentflat"},
    {ChooseType::purchorrentgarage, "purchorrentgarage"},
    {ChooseType::purchorrentland, "purchorrentland"},
    {ChooseType::purchorrenthouse, "purchorrenthouse"},
    {ChooseType::purchorrentofhbobj, "purchorrentofhbobj"},
    {ChooseType::purchorrentfurnflat, "purchorrentfurnflat"},
    {ChooseType::purchorrentoffice, "purchorrentoffice"},
    {ChooseType::purchorrentstorage, "purchorrentstorage"},
    {ChooseType::purchorrentworking, "purchorrentworking"},
    {ChooseType::purchall, "purchall"},
    {ChooseType::purchbobj, "purchbobj"},
    {ChooseType::purchbof, "purchbof"},
    {ChooseType::purchfaofh, "purchfaofh"},
    {ChooseType::purchflat, "purchflat"},
    {ChooseType::purchgarage, "purchgarage"},
    {ChooseType::purchland, "purchland"},
    {ChooseType::purchofh, "purchofh"},
    {ChooseType::purchofhbobj, "purchofhbobj"},
    {ChooseType::rentall, "rentall"},
    {ChooseType::rentbobj, "rentbobj"},
    {ChooseType::rentflat, "rentflat"},
    {ChooseType::rentflatonly, "rentflatonly"},
    {ChooseType::rentfurnflat, "rentfurnflat"},
    {ChooseType::rentliving, "rentliving"},
    {ChooseType::rentgarage, "rentgarage"},
    {ChooseType::rentoffice, "rentoffice"},
    {ChooseType::rentstorage, "rentstorage"},
    {ChooseType::rentofh, "rentofh"},
    {ChooseType::rentworking, "rentworking"},
}};

// Rows follow the declaration order of ObjectType, not the numbers inside the texts. The loft is
// case 7 but reads "APPT,10", and villa with "HOUSE,5" stands before bifamiliarHouse with
// "HOUSE,3". Sorting the rows by text would break rawValue(). The 44 must match the enum and
// objectTypeLists().
constexpr std::array<std::pair<ObjectType, std::string_view>, 44> objectTypeTable{{
    {ObjectType::apartment, "APPT,1"},
    {ObjectType::duplex, "APPT,2"},
    {ObjectType::atticFlat, "APPT,3"},
    {ObjectType::roofFlat, "APPT,4"},
    {ObjectType::studio, "APPT,5"},
    {ObjectType::singleRoom, "APPT,6"},
    {ObjectType::terraceFlat, "APPT,8"},
    {ObjectType::loft, "APPT,10"},
    {ObjectType::singleHouse, "HOUSE,1"},
    {ObjectType::villa, "HOUSE,5"},
    {ObjectType::bifamiliarHouse, "HOUSE,3"},
    {ObjectType::farmHouse, "HOUSE,6"},
    {ObjectType::castle, "HOUSE,10"},
    {ObjectType::chalet, "HOUSE,12"},
    {ObjectType::rusticHouse, "HOUSE,13"},
    {ObjectType::office, "INDUS,1"},
    {ObjectType::shop, "INDUS,2"},
    {ObjectType::advertisingArea, "INDUS,3"},
    {ObjectType::commercial, "INDUS,4"},
    {ObjectType::storageRoom, "INDUS,5"},
    {ObjectType::practice, "INDUS,6"},
    {ObjectType::fuelStation, "INDUS,9"},
    {ObjectType::garage, "INDUS,10"},
    {ObjectType::hairdresser, "INDUS,14"},
    {ObjectType::factory, "INDUS,16"},
    {ObjectType::industrialObject, "INDUS,17"},
    {ObjectType::atelier, "INDUS,19"},
    {ObjectType::workshop, "INDUS,28"},
    {ObjectType::departmentStore, "INDUS,34"},
    {ObjectType::restaurant, "GASTRO,2"},
    {ObjectType::coffeehouse, "GASTRO,3"},
    {ObjectType::bar, "GASTRO,4"},
    {ObjectType::buildingLand, "PROP,1"},
    {ObjectType::agriculturalLand, "PROP,2"},
    {ObjectType::commercialLand, "PROP,3"},
    {ObjectType::industrialLand, "PROP,4"},
    {ObjectType::openSlot, "PARK,1"},
    {ObjectType::coveredSlot, "PARK,2"},
    {ObjectType::singleGarage, "PARK,3"},
    {ObjectType::doubleGarage, "PARK,4"},
    {ObjectType::undergroundSlot, "PARK,5"},
    {ObjectType::hobbyRoom, "SECONDARY,0"},
    {ObjectType::cellarCompartment, "SECONDARY,1"},
    {ObjectType::atticCompartment, "SECONDARY,2"},
}};

using SearchCategoryList = std::vector<std::string>;

// Appends copies of the given lists in argument order and then the tail, without removing
// duplicates. The lists come as pointers so that shared ones are not copied just to be passed;
// each pointer must be non-null and stay valid during the call.
SearchCategoryList joinedCategoryLists(std::initializer_list<const SearchCategoryList*> lists, SearchCategoryList tail = {}) {
    // The result grows in a vector of its own, so a caller may assign it back to one of the lists
    // it passed in, as purchaseLiving() does.
    SearchCategoryList joined;
    for (const auto* list : lists) joined.insert(joined.end(), list->begin(), list->end());
    joined.insert(joined.end(), tail.begin(), tail.end());
    return joined;
}

// Gives callers that must return a reference something empty to refer to. Like the other shared
// objects here, it is created on first use and never deleted, so references to it stay valid even
// while the process shuts down.
const SearchCategoryList& emptyCategoryList() {
    static const auto* list = new SearchCategoryList();
    return *list;
}

// The date formatter of availabilities, shared for the life of the process.
const foundation::DateFormatter& availabilityDateFormatter() {
    // The initializer runs once, on the first call, and the language makes concurrent first
    // callers wait for it. The formatter is fully set up before anyone can see it and is handed
    // out as const afterwards.
    static const auto* formatter = [] {
        auto* made = new foundation::DateFormatter();
        made->setDateFormat("yyyy-MM-dd");
        // The fixed ISO 8601 calendar keeps the written year Gregorian; under a Buddhist calendar,
        // for example, 2024 would come out as 2567. The time zone is not set here and stays at the
        // formatter's default.
        made->setCalendar(foundation::Calendar(foundation::Calendar::Identifier::iso8601));
        return made;
    }();
    return *formatter;
}

}  // namespace

// The overloads of rawValue() differ only in their enum type, each bound to its own table. The
// coding traits in the header select the ones for sort type and direction by an explicit cast to
// the function type.
std::string_view rawValue(SortType type) { return searchEnumRawValue(sortTypeTable, type); }
std::optional<SortType> sortTypeFromRawValue(std::string_view text) {
    return searchEnumFromRawValue(sortTypeTable, text);
}
std::string_view rawValue(SortDirection direction) { return searchEnumRawValue(sortDirectionTable, direction); }
std::optional<SortDirection> sortDirectionFromRawValue(std::string_view text) {
    return searchEnumFromRawValue(sortDirectionTable, text);
}
std::string_view rawValue(ChooseType type) { return searchEnumRawValue(chooseTypeTable, type); }
std::optional<ChooseType> chooseTypeFromRawValue(std::string_view text) {
    return searchEnumFromRawValue(chooseTypeTable, text);
}
std::string_view rawValue(ObjectType type) { return searchEnumRawValue(objectTypeTable, type); }
std::optional<ObjectType> objectTypeFromRawValue(std::string_view text) {
    return searchEnumFromRawValue(objectTypeTable, text);
}
// With two cases a table is not needed, but the texts here and in floorTypeFromRawValue() must be
// kept equal by hand. Every value other than eg gives "noteg", so a third case would need its own
// branch.
std::string_view rawValue(FloorType type) { return type == FloorType::eg ? "eg" : "noteg"; }
std::optional<FloorType> floorTypeFromRawValue(std::string_view text) {
    if (text == "eg") return FloorType::eg;
    if (text == "noteg") return FloorType::noteg;
    return std::nullopt;
}

// Neither case comes back empty, because each has one bound that is not 0. For eg, create(0.0,
// 0.5) sees an unset lower and a set upper bound and returns both as given, so the range still
// carries from = 0. For noteg the range is 1 upwards with no upper bound.
std::optional<NumberRange> asRange(FloorType type) {
    return type == FloorType::eg ? NumberRange::create(0.0, 0.5) : NumberRange::create(1.0, std::nullopt);
}

namespace categorylists {

// Used for the bobj kinds of both purchase and rent, which pair it with parking() as their
// exclusion. Offices and storage rooms are not in it; purchbobj appends them, while rentbobj takes
// the list as it is.
const SearchCategoryList& commercial() {
    static const auto* list = new SearchCategoryList{"SHOP",
                                               "ADVERTISING_AREA",
                                               "COMMERCIAL",
                                               "PRACTICE",
                                               "KIOSK",
                                               "GARDENING",
                                               "FUEL_STATION",
                                               "GARAGE",
                                               "CHEESE_FACTORY",
                                               "BUTCHER",
                                               "BAKERY",
                                               "HAIRDRESSER",
                                               "SHOPPING_CENTRE",
                                               "FACTORY",
                                               "INDUSTRIAL_OBJECT",
                                               "ARCADE",
                                               "ATELIER",
                                               "RESIDENTIAL_COMMERCIAL_BUILDING",
                                               "LIBRARY",
                                               "HOSPITAL",
                                               "LABORATORY",
                                               "MINI_GOLF_COURSE",
                                               "NURSING_HOME",
                                               "RIDING_HALL",
                                               "SANATORIUM",
                                               "WORKSHOP",
                                               "PARTY_ROOM",
                                               "SAUNA",
                                               "SOLARIUM",
                                               "CARPENTRY_SHOP",
                                               "OLD_AGE_HOME",
                                               "DEPARTMENT_STORE",
                                               "INSTITUTION",
                                               "DISPLAY_WINDOW",
                                               "PARKING_SPACE",
                                               "CAR_PARK",
                                               "HOME",
                                               "RETAIL",
                                               "RETAIL_SPACE",
                                               "EXHIBITION_SPACE",
                                               "ALOTTMENT_GARDEN",
                                               "AGRICULTURAL_INSTALLATION",
                                               "MOUNTAIN_FARM",
                                               "FARM",
                                               "SQUASH_BADMINTON",
                                               "TENNIS_COURT",
                                               "SPORTS_HALL",
                                               "OUTDOOR_SWIMMING_POOL",
                                               "GOLF_COURSE",
                                               "HOTEL",
                                               "CAMPGROUND",
                                               "RESTAURANT",
                                               "INDOOR_TENNIS_COURT",
                                               "INDOOR_SWIMMING_POOL",
                                               "COFFEEHOUSE",
                                               "BAR",
                                               "CAFE_BAR",
                                               "CLUB_DISCO",
                                               "CASINO",
                                               "MOVIE_THEATER",
                                               "MOTEL",
                                               "PUB"};
    return *list;
}

// Plays two parts: it is the category list of the garage kinds, and the exclusion list of
// commercial kinds and of several commercial object types. An entry added here is thus searched
// for by the first and filtered out by the second.
const SearchCategoryList& parking() {
    static const auto* list = new SearchCategoryList{"OPEN_SLOT",
                                               "COVERED_SLOT",
                                               "SINGLE_GARAGE",
                                               "DOUBLE_GARAGE",
                                               "UNDERGROUND_SLOT",
                                               "BOAT_DRY_DOCK",
                                               "BOAT_LANDING_STAGE",
                                               "COVERED_PARKING_PLACE_BIKE",
                                               "OUTDOOR_PARKING_PLACE_BIKE",
                                               "HORSE_BOX",
                                               "BOAT_MOORING"};
    return *list;
}

// Holds 10 entries and leaves out FURNISHED_FLAT, which the users of this list treat differently:
// purchflat appends it to the categories, while rentflatonly names it as an exclusion.
const SearchCategoryList& flat() {
    static const auto* list = new SearchCategoryList{"APARTMENT",   "MAISONETTE",   "ATTIC_FLAT",    "ROOF_FLAT", "STUDIO",
                                               "SINGLE_ROOM", "TERRACE_FLAT", "BACHELOR_FLAT", "LOFT",      "ATTIC"};
    return *list;
}

// Stands alone for purchofh and rentofh and is also joined into purchaseLiving() and rentLiving(),
// so a change here reaches all four.
const SearchCategoryList& house() {
    static const auto* list =
        new SearchCategoryList{"HOUSE",      "ROW_HOUSE", "BIFAMILIAR_HOUSE", "TERRACE_HOUSE", "VILLA",   "FARM_HOUSE",
                         "CAVE_HOUSE", "CASTLE",    "GRANNY_FLAT",      "CHALET",        "RUSTICO", "SINGLE_HOUSE"};
    return *list;
}

const SearchCategoryList& land() {
    static const auto* list =
        new SearchCategoryList{"PLOT", "BUILDING_LAND", "AGRICULTURAL_LAND", "COMMERCIAL_LAND", "INDUSTRIAL_LAND"};
    return *list;
}

// Joins its own 11 flat categories, the 12 of house() and 4 extras into 27 entries. The flats are
// spelled out instead of taken from flat() because this list also holds DUPLEX. The new list is
// passed to the join and then overwritten with the result, which works because the join has
// finished reading it by then.
const SearchCategoryList& purchaseLiving() {
    static const auto* list = [] {
        auto* made =
            new SearchCategoryList{"APARTMENT",   "MAISONETTE",   "DUPLEX",        "ATTIC_FLAT", "ROOF_FLAT", "STUDIO",
                             "SINGLE_ROOM", "TERRACE_FLAT", "BACHELOR_FLAT", "LOFT",       "ATTIC"};
        *made = joinedCategoryLists({made, &house()},
                                    {"HOBBY_ROOM", "CELLAR_COMPARTMENT", "ATTIC_COMPARTMENT", "FURNISHED_FLAT"});
        return made;
    }();
    return *list;
}

// Joins the 10 entries of flat(), the 12 of house() and 4 extras into 26. FURNISHED_FLAT is not
// among the extras, unlike in purchaseLiving(); rentflat, which uses this list, excludes that
// category explicitly.
const SearchCategoryList& rentLiving() {
    static const auto* list = new SearchCategoryList(joinedCategoryLists(
        {&flat(), &house()}, {"ALLOTMENT_GARDEN", "HOBBY_ROOM", "CELLAR_COMPARTMENT", "ATTIC_COMPARTMENT"}));
    return *list;
}

}  // namespace categorylists

namespace {

// The two lists that one search kind stands for.
struct ChooseTypeLists {
    SearchCategoryList categories;
    // Absent means that the kind has no exclusion at all, which is kept apart from an exclusion
    // list that is present but empty.
    std::optional<SearchCategoryList> excludeCategories;
};

// Builds the table once, indexed by the number of the ChooseType case. The category lists it needs
// are created by the calls inside, and none of them calls back into this function, so the nested
// first-time setup cannot wait on itself.
const std::array<ChooseTypeLists, 33>& chooseTypeLists() {
    static const auto* table = [] {
        using namespace categorylists;
        // Value-initialized, so kinds without a set() line, such as purchall, rentall and all the
        // purchorrent ones, keep empty categories and an absent exclusion.
        auto* made = new std::array<ChooseTypeLists, 33>();
        // Places an entry by its enum value, so the order of the set() lines below does not
        // matter. The parameters are taken by value: shared lists are copied and the copies moved
        // into the table, which leaves lists such as parking() untouched.
        auto set = [made](ChooseType type, SearchCategoryList categories, std::optional<SearchCategoryList> excluded) {
            (*made)[static_cast<std::size_t>(type)] = {std::move(categories), std::move(excluded)};
        };
        set(ChooseType::purchbobj, joinedCategoryLists({&commercial()}, {"OFFICE", "STORAGE_ROOM"}), parking());
        set(ChooseType::purchbof, {"MULTIPLE_DWELLING"}, std::nullopt);
        set(ChooseType::purchfaofh, purchaseLiving(), std::nullopt);
        set(ChooseType::purchflat, joinedCategoryLists({&flat()}, {"FURNISHED_FLAT"}), std::nullopt);
        set(ChooseType::purchgarage, parking(), std::nullopt);
        set(ChooseType::purchland, land(), std::nullopt);
        set(ChooseType::purchofh, house(), std::nullopt);
        set(ChooseType::purchofhbobj, {"RESIDENTIAL_COMMERCIAL_BUILDING"}, std::nullopt);
        set(ChooseType::rentbobj, commercial(), parking());
        set(ChooseType::rentflat, rentLiving(), SearchCategoryList{"FURNISHED_FLAT"});
        set(ChooseType::rentflatonly, flat(), SearchCategoryList{"FURNISHED_FLAT"});
        set(ChooseType::rentfurnflat, {"FURNISHED_FLAT"}, std::nullopt);
        set(ChooseType::rentgarage, parking(), std::nullopt);
        set(ChooseType::rentoffice, {"OFFICE"}, std::nullopt);
        set(ChooseType::rentstorage, {"STORAGE_ROOM", "WAREHOUSE"}, std::nullopt);
        set(ChooseType::rentofh, house(), std::nullopt);
        return made;
    }();
    return *table;
}

// The lists of one object type. Unlike for ChooseType the exclusion is a plain list, so having
// none is expressed as empty.
struct ObjectTypeLists {
    SearchCategoryList categories;
    SearchCategoryList excludeCategories;
};

// Same construction as chooseTypeLists(), with the number of the ObjectType case as index. The
// types hobbyRoom, cellarCompartment and atticCompartment have no set() line and keep two empty
// lists.
const std::array<ObjectTypeLists, 44>& objectTypeLists() {
    static const auto* table = [] {
        auto* made = new std::array<ObjectTypeLists, 44>();
        // Despite its name this is the list of what to exclude: it holds the furnished category
        // itself. The flat and house types get it, including studio, singleRoom and castle, whose
        // own category list is empty.
        const SearchCategoryList noFurnished{"FURNISHED_FLAT"};
        // Excluded for the commercial types that name categories of their own. The parking types
        // further down must not get it, since their own categories, such as OPEN_SLOT, are in this
        // list.
        const SearchCategoryList& parking = categorylists::parking();
        auto set = [made](ObjectType type, SearchCategoryList categories, SearchCategoryList excluded) {
            (*made)[static_cast<std::size_t>(type)] = {std::move(categories), std::move(excluded)};
        };
        set(ObjectType::apartment, {"APARTMENT"}, noFurnished);
        set(ObjectType::duplex, {"MAISONETTE", "DUPLEX"}, noFurnished);
        set(ObjectType::atticFlat, {"ATTIC_FLAT"}, noFurnished);
        set(ObjectType::roofFlat, {"ROOF_FLAT"}, noFurnished);
        set(ObjectType::studio, {}, noFurnished);
        set(ObjectType::singleRoom, {}, noFurnished);
        set(ObjectType::terraceFlat, {"TERRACE_FLAT"}, noFurnished);
        set(ObjectType::loft, {"LOFT"}, noFurnished);
        set(ObjectType::singleHouse, {"BUNGALOW", "SINGLE_HOUSE", "ENGADINE_HOUSE"}, noFurnished);
        set(ObjectType::villa, {"VILLA"}, noFurnished);
        set(ObjectType::bifamiliarHouse, {"BIFAMILIAR_HOUSE"}, noFurnished);
        set(ObjectType::farmHouse, {"FARM_HOUSE"}, noFurnished);
        set(ObjectType::castle, {}, noFurnished);
        set(ObjectType::chalet, {"CHALET"}, noFurnished);
        set(ObjectType::rusticHouse, {"RUSTICO"}, noFurnished);
        set(ObjectType::office, {}, {});
        set(ObjectType::shop, {"SHOP"}, parking);
        set(ObjectType::advertisingArea, {}, {});
        set(ObjectType::commercial, {"COMMERCIAL"}, parking);
        set(ObjectType::storageRoom, {}, {});
        set(ObjectType::practice, {"PRACTICE"}, parking);
        set(ObjectType::fuelStation, {}, {});
        set(ObjectType::garage, {"GARAGE"}, parking);
        set(ObjectType::hairdresser, {}, {});
        set(ObjectType::factory, {"FACTORY"}, parking);
        set(ObjectType::industrialObject, {"INDUSTRIAL_OBJECT"}, parking);
        set(ObjectType::atelier, {"ATELIER"}, parking);
        set(ObjectType::workshop, {"WORKSHOP"}, parking);
        set(ObjectType::departmentStore, {"DEPARTMENT_STORE"}, parking);
        set(ObjectType::restaurant, {"RESTAURANT"}, parking);
        set(ObjectType::coffeehouse, {"COFFEEHOUSE"}, parking);
        set(ObjectType::bar, {"CAFE_BAR", "BAR"}, parking);
        set(ObjectType::buildingLand, {"BUILDING_LAND"}, {});
        set(ObjectType::agriculturalLand, {"AGRICULTURAL_LAND"}, {});
        set(ObjectType::commercialLand, {"COMMERCIAL_LAND"}, {});
        set(ObjectType::industrialLand, {"INDUSTRIAL_LAND"}, {});
        set(ObjectType::openSlot, {"OPEN_SLOT"}, {});
        set(ObjectType::coveredSlot, {"COVERED_SLOT"}, {});
        set(ObjectType::singleGarage, {"SINGLE_GARAGE"}, {});
        set(ObjectType::doubleGarage, {"DOUBLE_GARAGE"}, {});
        set(ObjectType::undergroundSlot, {"UNDERGROUND_SLOT"}, {});
        return made;
    }();
    return *table;
}

}  // namespace

// Returns a reference into the shared table, which never changes once built, so callers may hold
// on to it. An empty list is a valid answer and callers have to handle it. The value must be a
// declared case, as the index is not checked.
const std::vector<std::string>& categories(ChooseType type) {
    return chooseTypeLists()[static_cast<std::size_t>(type)].categories;
}
// Hands out the optional itself, so a caller can carry the absence over to the payload, whose
// excludeCategories is optional too and is left out when absent.
const std::optional<std::vector<std::string>>& excludeCategories(ChooseType type) {
    return chooseTypeLists()[static_cast<std::size_t>(type)].excludeCategories;
}
const std::vector<std::string>& categories(ObjectType type) {
    return objectTypeLists()[static_cast<std::size_t>(type)].categories;
}
// Object types without exclusions all refer to the one shared empty list; the others refer to
// their table entry. Either way the reference outlives the caller.
const std::vector<std::string>& excludeCategories(ObjectType type) {
    const auto& excluded = objectTypeLists()[static_cast<std::size_t>(type)].excludeCategories;
    return excluded.empty() ? emptyCategoryList() : excluded;
}

// Judges the bounds in two steps: first whether anything is set at all, then whether the order
// holds. From 800 to 500 gives 800 upwards, and from 5 to 0 gives 5 upwards, because 0 is below 5.
// Equal bounds are kept as an exact value.
std::optional<NumberRange> NumberRange::create(std::optional<double> from, std::optional<double> to) {
    const bool fromUnset = !from || *from == 0;
    const bool toUnset = !to || *to == 0;
    // Returning nothing lets the payload leave out the whole range instead of writing one without
    // limits.
    if (fromUnset && toUnset) return std::nullopt;
    // The original bounds are copied, not the unset flags: from 0 to 10 keeps its 0 and later
    // writes "from" as 0.
    NumberRange range{from, to};
    if (from && to && *to < *from) range.to.reset();
    return range;
}

// Looks only at presence, so a bound of 0 that is held in the range is written. The rules of
// create() are not applied again, and a range filled in directly is written as it stands.
void NumberRange::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(from, "from");
    container.encodeIfPresent(to, "to");
}

// Each part is independent: a place can be given by tags, by a point with a radius or by outlines,
// and nothing here checks that, say, a latitude comes with a longitude.
void Location::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(geoTags, "geoTags");
    container.encodeIfPresent(latitude, "latitude");
    container.encodeIfPresent(longitude, "longitude");
    container.encodeIfPresent(radius, "radius");
    container.encodeIfPresent(polygon, "polygon");
}

// Turns the dates into text here instead of handing them to the encoder as dates, so their form is
// set by the shared formatter alone. The time of day is lost. Either end may be missing, which
// leaves that side open.
void Availability::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    const auto& formatter = availabilityDateFormatter();
    if (from) container.encode(formatter.string(*from), "from");
    if (to) container.encode(formatter.string(*to), "to");
}

// The keys are written by hand, so a new member of the payload is not sent until it gets a line
// here. Ranges, location and availability are encoded through their own encode() methods.
void SearchListingsQueryPayload::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    // Written even when empty, as are the offer type and the location: these three are plain
    // members and have no absent state.
    container.encode(categories, "categories");
    // Only absence drops the key; a list that is present but empty is still written.
    container.encodeIfPresent(excludeCategories, "excludeCategories");
    container.encode(offerType, "offerType");
    container.encode(location, "location");
    container.encodeIfPresent(page, "page");
    container.encodeIfPresent(pageSize, "pageSize");
    container.encodeIfPresent(purchasePrice, "purchasePrice");
    container.encodeIfPresent(yearBuilt, "yearBuilt");
    container.encodeIfPresent(surfacePropertyRange, "surfacePropertyRange");
    container.encodeIfPresent(lotSize, "lotSize");
    container.encodeIfPresent(totalFloorSpace, "totalFloorSpace");
    container.encodeIfPresent(singleFloorSpace, "singleFloorSpace");
    container.encodeIfPresent(livingSpace, "livingSpace");
    container.encodeIfPresent(surfaceUsableRange, "surfaceUsableRange");
    container.encodeIfPresent(cubage, "cubage");
    container.encodeIfPresent(numberOfApartments, "numberOfApartments");
    // For this and the following flags absent and false differ: false is written as a value, while
    // an unset flag leaves no key.
    container.encodeIfPresent(hasBalcony, "hasBalcony");
    container.encodeIfPresent(arePetsAllowed, "arePetsAllowed");
    container.encodeIfPresent(isMinergieGeneral, "isMinergieGeneral");
    container.encodeIfPresent(hasElevator, "hasElevator");
    container.encodeIfPresent(isWheelchairAccessible, "isWheelchairAccessible");
    container.encodeIfPresent(isNewBuilding, "isNewBuilding");
    container.encodeIfPresent(floor, "floor");
    container.encodeIfPresent(availableDate, "availableDate");
    container.encodeIfPresent(monthlyRent, "monthlyRent");
    container.encodeIfPresent(numberOfRooms, "numberOfRooms");
    container.encodeIfPresent(viewport, "viewport");
}

// The keys and their target members come from codingFields(), so a new member is read only once it
// is listed there. A failure travels back in the Result, not as a partly filled answer.
foundation::Result<SearchApiResponse> SearchApiResponse::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<SearchApiResponse>(decoder);
}

// Works like the decoding above but over a field list without "results", so counting does not
// build any listing items.
foundation::Result<SearchApiShortResponse> SearchApiShortResponse::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<SearchApiShortResponse>(decoder);
}

}  // namespace quelmodal
