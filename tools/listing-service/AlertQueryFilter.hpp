#pragma once
// The search an alert's stored query string stands for, read with the rules
// the client writes it by: the choose type ("cht") gives the categories and the
// offer, an object type ("obt") overrides its categories, the location is the
// areas of "loc" (geo ids, or legacy names resolved through the geo index),
// "zip" or "cit", a circle of "nby", or the polygon of "pln"; ranges, floor,
// availability and the six flags follow. Values are percent-decoded; keys the
// search does not read are ignored.

#include <string>
#include <string_view>
#include <vector>

#include "tools/listing-service/ListingSearch.hpp"

namespace listingservice {

class GeoIndex;

/// The categories a choose type or object type selects, and those it leaves out: the client's
/// vocabularies, value for value and in order.
struct AlertCategoryRule {
    std::vector<std::string> categories;
    std::vector<std::string> excluded;
};

/// The rule of a choose type or object type code; none for a code without one.
const AlertCategoryRule* alertCategoryRule(std::string_view code);
/// Every code with a rule.
std::vector<std::string> alertCategoryRuleCodes();

/// The filter of an alert query. An unknown choose type keeps every category; an area that
/// resolves to nothing matches nothing.
SearchFilter alertQueryFilter(std::string_view query, const Places& places, const GeoIndex& geo);

}  // namespace listingservice
