/*
 * Writes a result page's state into an archive and turns it back into a search with its listings.
 * On restoring, viewController makes the page if the archive names a search, decodeRestorableState
 * reads the raw values into the public fields, and applicationFinishedRestoringState looks up the
 * stored objects for them. That lookup works from what decoding left behind, so decoding has to
 * come first.
 */
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewControllerRestorationClass.hpp"

#include <algorithm>
#include <cstdio>

#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

// Writing and reading share these keys, odd spelling included; under a changed key the value in an
// archive written before is no longer found.
constexpr std::string_view searchParamKey = "searchParamURIRepresantion";
constexpr std::string_view advIDsKey = "advIDsToRestore";
constexpr std::string_view resultCountKey = "restoredResultCount";
constexpr std::string_view sortOptionKey = "restoredSortOption";
constexpr std::string_view contentOffsetKey = "restoredContentOffset";

// A point as the platform writes one into an archive: "{x, y}".
std::string restorationPointText(coregraphics::CGPoint point) {
    char text[96];
    // %g keeps six significant digits, so 12345.67 is archived as 12345.7; two such numbers and
    // the punctuation stay far below 96 characters.
    std::snprintf(text, sizeof text, "{%g, %g}", point.x, point.y);
    return text;
}

coregraphics::CGPoint restorationPointFromText(const std::optional<std::string>& text) {
    double x = 0, y = 0;
    // Both numbers must parse: text cut off after the first one gives one match and so the origin,
    // not half a point.
    if (text && std::sscanf(text->c_str(), "{%lf, %lf}", &x, &y) == 2) return {x, y};
    return {0, 0};
}

}  // namespace

uikit::UIViewControllerPtr SearchResultPageViewControllerRestorationClass::viewController(
    const std::vector<std::string>& identifierPath, foundation::NSKeyedUnarchiver& coder) {
    if (std::find(identifierPath.begin(), identifierPath.end(), restorationIdentifier) == identifierPath.end())
        return nullptr;
    auto uri = coder.decodeURLForKey(searchParamKey);
    if (!uri) return nullptr;
    return std::make_shared<SearchResultPageViewController>(*uri);
}

void SearchResultPageViewControllerRestorationClass::encodeRestorableState(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParam,
    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings, std::int64_t resultCount,
    QMAResultSorting sortOption, coregraphics::CGPoint contentOffset, foundation::NSKeyedArchiver& coder) const {
    // A page without a search has nothing to restore: its URI is left out, so no page comes back.
    if (searchParam) coder.encodeObject(searchParam->objectID().URIRepresentation(), searchParamKey);
    // Null listings and those without an id are left out, so the list can be shorter than
    // resultCount; an empty list is still written.
    foundation::Value::Array ids;
    for (const auto& listing : listings)
        if (listing)
            if (auto id = listing->advID()) ids.emplace_back(*id);
    coder.encodeObject(foundation::Value(std::move(ids)), advIDsKey);
    coder.encodeInteger(resultCount, resultCountKey);
    coder.encodeInteger(static_cast<std::int64_t>(sortOption), sortOptionKey);
    coder.encodeObject(foundation::Value(restorationPointText(contentOffset)), contentOffsetKey);
}

void SearchResultPageViewControllerRestorationClass::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    searchParamURIRepresantion = coder.decodeURLForKey(searchParamKey);
    // Cleared first, so ids from an earlier decode do not outlive an archive that holds none.
    advIDsToRestore.reset();
    const auto ids = coder.decodeObjectOfClasses(
        {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::NSString()}, advIDsKey);
    if (const auto* list = ids.asArray()) {
        std::vector<std::string> texts;
        for (const auto& id : *list)
            if (const auto* text = id.asString()) texts.push_back(*text);
        advIDsToRestore = std::move(texts);
    }
    restoredResultCount = coder.decodeIntegerForKey(resultCountKey);
    // A stored number that is no known order falls back to topOffers.
    restoredSortOption = resultSortingFromValue(static_cast<int>(coder.decodeIntegerForKey(sortOptionKey)))
                             .value_or(QMAResultSorting::topOffers);
    restoredContentOffset = restorationPointFromText(coder.decodeStringForKey(contentOffsetKey));
}

void SearchResultPageViewControllerRestorationClass::applicationFinishedRestoringState() {
    // Without a URI or an id list the restored search and listings keep their values.
    if (!searchParamURIRepresantion || !advIDsToRestore) return;
    restoredSearchParam =
        quelmodal::QMDServiceFactory::objectService()->searchParameterForURIRepresentation(*searchParamURIRepresantion);
    const auto stored = quelmodal::ListingStore().listingWithIDs(*advIDsToRestore);
    restoredListings.clear();
    // Walking the ids instead of the store's answer keeps the archived order: ids C, A, B with
    // just A and C stored give C, A.
    for (const auto& id : *advIDsToRestore) {
        auto found = std::find_if(stored.begin(), stored.end(),
                                  [&id](const auto& listing) { return listing && listing->advID() == id; });
        if (found != stored.end()) restoredListings.push_back(*found);
    }
}

}  // namespace quelmoapp
