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

std::vector<std::string> geoTagsOf(const QMDESearchParameter& searchParams) {
    std::vector<std::string> tags;
    if (auto areas = searchParams.geoLocationAreas()) {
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

SearchListingsQueryPayload SearchApiDataMapper::convert(QMDESearchParameter& searchParams,
                                                        std::optional<std::int64_t> pageSize,
                                                        std::optional<std::int64_t> searchIndex) const {
    SearchListingsQueryPayload query;
    query.purchasePrice = wholeRange(searchParams.priceFrom(), searchParams.priceTo());
    query.yearBuilt = wholeRange(searchParams.yearBuiltFrom(), searchParams.yearBuiltTo());
    query.numberOfApartments = wholeRange(searchParams.appartmentsFrom(), searchParams.appartmentsTo());
    query.cubage = wholeRange(searchParams.volumeFrom(), searchParams.volumeTo());
    query.livingSpace = wholeRange(searchParams.surfaceLivingFrom(), searchParams.surfaceLivingTo());
    query.monthlyRent = wholeRange(searchParams.rentFrom(), searchParams.rentTo());
    query.numberOfRooms = NumberRange::create(searchParams.numberRoomsFrom(), searchParams.numberRoomsTo());

    std::optional<ObjectType> objectType;
    if (auto stored = searchParams.objecttype()) objectType = objectTypeFromRawValue(*stored);
    std::optional<ChooseType> chosen;
    if (auto stored = searchParams.choosetype()) chosen = chooseTypeFromRawValue(*stored);
    const ChooseType propertyKind = chosen.value_or(ChooseType::purchorrentflat);

    if (auto date = searchParams.availableFrom()) query.availableDate = Availability{*date, std::nullopt};

    const auto property = wholeRange(searchParams.surfacePropertyFrom(), searchParams.surfacePropertyTo());
    if (isOneOfChooseTypes(propertyKind, {ChooseType::purchbof, ChooseType::purchfaofh, ChooseType::purchland,
                                          ChooseType::purchofh, ChooseType::purchofhbobj}))
        query.lotSize = property;
    else
        query.surfacePropertyRange = property;

    if (isOneOfChooseTypes(propertyKind, {ChooseType::rentbobj, ChooseType::rentoffice, ChooseType::rentstorage})) {
        query.totalFloorSpace = NumberRange::create(searchBound(searchParams.surfaceUsableFrom()), std::nullopt);
        query.singleFloorSpace = NumberRange::create(std::nullopt, searchBound(searchParams.surfaceUsableTo()));
    } else if (propertyKind == ChooseType::purchbobj) {
        query.totalFloorSpace = wholeRange(searchParams.surfaceUsableFrom(), searchParams.surfaceUsableTo());
    } else {
        query.surfaceUsableRange = wholeRange(searchParams.surfaceUsableFrom(), searchParams.surfaceUsableTo());
    }

    const auto searchType = searchParams.searchType();
    if (searchType == QMDESearchTypeRadius || searchType == QMDESearchTypePolygon) {
        if (auto path = searchParams.polygonPath())
            query.location.polygon = std::vector<std::vector<std::string>>{{*path}};
        else
            query.location.geoTags = geoTagsOf(searchParams);
    } else {
        query.location.geoTags = geoTagsOf(searchParams);
        // The whole metres of the distance in kilometres: 2.7 km is 2700 m, and 0.5 km stays an area.
        if (auto distance = searchParams.withinDistance(); distance && *distance > 0)
            query.location.radius = static_cast<std::int64_t>(std::trunc(*distance * 1000.0));
    }

    query.offerType = searchOfferType(searchParams.offertype());
    if (auto floor = searchParams.floor()) {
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

    query.hasBalcony = searchFlag(searchParams.balcony());
    query.arePetsAllowed = searchFlag(searchParams.animalAllowed());
    query.isMinergieGeneral = searchFlag(searchParams.minergyBuild());
    query.hasElevator = searchFlag(searchParams.lift());
    query.isWheelchairAccessible = searchFlag(searchParams.wheelchair());
    query.isNewBuilding = searchFlag(searchParams.builtNew());

    query.page = searchIndex;
    query.pageSize = pageSize;
    return query;
}

}  // namespace quelmodal
