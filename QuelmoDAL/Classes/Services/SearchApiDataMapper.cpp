#include "QuelmoDAL/Classes/Services/SearchApiDataMapper.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace quelmodal {

namespace {

std::optional<double> searchBound(std::optional<std::int64_t> value) {
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

std::optional<NumberRange> wholeRange(std::optional<std::int64_t> from, std::optional<std::int64_t> to) {
    return NumberRange::create(searchBound(from), searchBound(to));
}

// A stored flag is sent only when it is set; a cleared flag means "don't care", not "must not".
std::optional<bool> searchFlag(std::optional<std::int64_t> stored) {
    if (stored && *stored != 0) return true;
    return std::nullopt;
}

std::vector<std::string> geoTagsOf(const SearchCriteria& criteria) {
    std::vector<std::string> tags;
    if (auto areas = criteria.geoAreas()) {
        for (const auto& area : *areas)
            if (area && area->tag()) tags.push_back(*area->tag());
    }
    return tags;
}

bool isOneOfChooseTypes(ChooseType kind, std::initializer_list<ChooseType> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string searchOfferType(const std::optional<std::string>& offertype) {
    if (!offertype) return "RENT";
    std::string upper = *offertype;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return upper == "SALE" || upper == "BUY" ? "BUY" : "RENT";
}

}  // namespace

SearchListingsQueryPayload searchListingsQuery(const SearchCriteria& criteria, std::optional<std::int64_t> pageSize,
                                               std::optional<std::int64_t> searchIndex) {
    using ID = SearchCriterionID;
    const auto wholeRangeOf = [&criteria](ID id) { return wholeRange(criteria.whole(id), criteria.upperWhole(id)); };
    SearchListingsQueryPayload query;
    query.purchasePrice = wholeRangeOf(ID::price);
    query.yearBuilt = wholeRangeOf(ID::yearBuilt);
    query.numberOfApartments = wholeRangeOf(ID::apartments);
    query.cubage = wholeRangeOf(ID::volume);
    query.livingSpace = wholeRangeOf(ID::surfaceLiving);
    query.monthlyRent = wholeRangeOf(ID::rent);
    query.numberOfRooms = NumberRange::create(criteria.decimal(ID::rooms), criteria.upperDecimal(ID::rooms));

    std::optional<ObjectType> objectType;
    if (auto stored = criteria.text(ID::objectType)) objectType = objectTypeFromRawValue(*stored);
    std::optional<ChooseType> chosen;
    if (auto stored = criteria.text(ID::chooseType)) chosen = chooseTypeFromRawValue(*stored);
    const ChooseType propertyKind = chosen.value_or(ChooseType::purchorrentflat);

    if (auto date = criteria.date(ID::availableFrom)) query.availableDate = Availability{*date, std::nullopt};

    const auto property = wholeRangeOf(ID::surfaceProperty);
    if (isOneOfChooseTypes(propertyKind, {ChooseType::purchbof, ChooseType::purchfaofh, ChooseType::purchland,
                                          ChooseType::purchofh, ChooseType::purchofhbobj}))
        query.lotSize = property;
    else
        query.surfacePropertyRange = property;

    if (isOneOfChooseTypes(propertyKind, {ChooseType::rentbobj, ChooseType::rentoffice, ChooseType::rentstorage})) {
        query.totalFloorSpace = NumberRange::create(searchBound(criteria.whole(ID::surfaceUsable)), std::nullopt);
        query.singleFloorSpace = NumberRange::create(std::nullopt, searchBound(criteria.upperWhole(ID::surfaceUsable)));
    } else if (propertyKind == ChooseType::purchbobj) {
        query.totalFloorSpace = wholeRangeOf(ID::surfaceUsable);
    } else {
        query.surfaceUsableRange = wholeRangeOf(ID::surfaceUsable);
    }

    const auto searchType = criteria.searchType();
    if (searchType == QMDESearchTypeRadius || searchType == QMDESearchTypePolygon) {
        if (auto path = criteria.text(ID::polygonPath))
            query.location.polygon = std::vector<std::vector<std::string>>{{*path}};
        else
            query.location.geoTags = geoTagsOf(criteria);
    } else {
        query.location.geoTags = geoTagsOf(criteria);
        // The whole metres of the distance in kilometres: 2.7 km is 2700 m, and 0.5 km stays an area.
        if (auto distance = criteria.decimal(ID::withinDistance); distance && *distance > 0)
            query.location.radius = static_cast<std::int64_t>(std::trunc(*distance * 1000.0));
    }

    query.offerType = searchOfferType(criteria.text(ID::offerType));
    if (auto floor = criteria.text(ID::floor)) {
        if (auto floorType = floorTypeFromRawValue(*floor)) query.floor = asRange(*floorType);
    }

    if (objectType) {
        query.categories = categories(*objectType);
        const auto& excluded = excludeCategories(*objectType);
        const std::set<std::string> once(excluded.begin(), excluded.end());
        query.excludeCategories = std::vector<std::string>(once.begin(), once.end());
    } else {
        query.categories = categories(propertyKind);
        query.excludeCategories = excludeCategories(propertyKind);
    }

    query.hasBalcony = searchFlag(criteria.whole(ID::balcony));
    query.arePetsAllowed = searchFlag(criteria.whole(ID::animalAllowed));
    query.isMinergieGeneral = searchFlag(criteria.whole(ID::minergyBuild));
    query.hasElevator = searchFlag(criteria.whole(ID::lift));
    query.isWheelchairAccessible = searchFlag(criteria.whole(ID::wheelchair));
    query.isNewBuilding = searchFlag(criteria.whole(ID::builtNew));

    query.page = searchIndex;
    query.pageSize = pageSize;
    return query;
}

SearchListingsQueryPayload SearchApiDataMapper::convert(const QMDESearchParameter& searchParams,
                                                        std::optional<std::int64_t> pageSize,
                                                        std::optional<std::int64_t> searchIndex) const {
    return searchListingsQuery(SearchCriteria::read(searchParams), pageSize, searchIndex);
}

}  // namespace quelmodal
