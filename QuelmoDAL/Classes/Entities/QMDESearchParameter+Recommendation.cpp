// The recommendation search: one hit per area of an area search gives postal
// codes, and the codes beside them give the recommended areas.

#include <charconv>
#include <mutex>

#include "Platform/Foundation/Dispatch.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/GeoAreaServiceObjc.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"

namespace quelmodal {

namespace {

// Both limits are inclusive: the lower one is tested on the codes below a given code, the upper
// one on those above.
constexpr long lowestPostalCode = 1000;
constexpr long highestPostalCode = 9658;
// Fewer recommended areas than this are widened once more.
constexpr std::size_t recommendedAreasEnough = 4;

// Drops the other place criteria once recommended areas are set, so that a polygon, a nearby point
// or a range does not remain beside them.
void clearRecommendationPlace(QMDESearchParameter& parameter) {
    parameter.setPolygonPath(std::nullopt);
    parameter.setNearBy(std::nullopt);
    parameter.setWithinRange(std::nullopt);
}

}  // namespace

// Lists up to three codes below and then up to three above, nearest first, without the code
// itself. "8000" gives 7999, 7998, 7997, 8001, 8002, 8003; "1001" gives 1000, 1002, 1003, 1004,
// since 999 and 998 fall under the lower limit.
std::vector<std::string> QMDESearchParameter::extendedZIPsFromZIP(const std::string& zip) {
    long code = 0;
    auto [end, error] = std::from_chars(zip.data(), zip.data() + zip.size(), code);
    // std::from_chars accepts a leading number and stops, so "80a" would pass as 80 without the
    // test on the end pointer.
    if (error != std::errc() || end != zip.data() + zip.size()) code = 0;
    std::vector<std::string> codes;
    for (long step = 1; step <= 3; ++step)
        if (code - step >= lowestPostalCode) codes.push_back(std::to_string(code - step));
    for (long step = 1; step <= 3; ++step)
        if (code + step <= highestPostalCode && code + step >= 1) codes.push_back(std::to_string(code + step));
    return codes;
}

// Merges the neighbours of all given codes and leaves out excludeZIPs. The given codes are not
// left out by themselves: for 8000 and 8001 with 8000 excluded, the result is 7997 to 7999 and
// 8001 to 8004, where 8001 stays as a neighbour of 8000.
std::set<std::string> QMDESearchParameter::extendedZIPsFromZIPs(const std::set<std::string>& zips,
                                                                const std::set<std::string>& excludeZIPs) {
    std::set<std::string> extended;
    for (const auto& zip : zips)
        for (auto& neighbour : extendedZIPsFromZIP(zip))
            if (!excludeZIPs.count(neighbour)) extended.insert(std::move(neighbour));
    return extended;
}

void QMDESearchParameter::locationsForZIPs(
    const std::optional<std::set<std::string>>& zips,
    const std::shared_ptr<coredata::NSManagedObjectContext>& managedObjectContext,
    foundation::UniqueFunction<void(RecommendedAreas)> completionHandler) {
    // With nothing to look up, the handler runs before this call returns. The context is tested
    // for presence and not used further.
    if (!zips || zips->empty() || !managedObjectContext) return completionHandler(std::nullopt);
    // The suggestion service holds its requests weakly: the answer keeps the bridge alive.
    auto bridge = std::make_shared<GeoAreaServiceObjc>();
    bridge->loadAreaSuggestionsWithPostalCodes(
        std::vector<std::string>(zips->begin(), zips->end()),
        [bridge, completionHandler = std::move(completionHandler)](GeoAreas answer) mutable {
            std::vector<std::shared_ptr<const QMDEGeoArea>> areas;
            for (const auto& area : answer) {
                // Null entries are skipped and the others copied into new area objects, so an
                // answer without usable areas arrives as an empty list, not as none.
                if (!area) continue;
                areas.push_back(std::make_shared<const QMDEGeoArea>(area->name(), area->legacyName(), area->tag(),
                                                                    area->geoAreaType()));
            }
            completionHandler(std::move(areas));
        });
}

// Runs one search per area of the parameter, collects the postal codes of the hits and their
// neighbours, and looks up areas for the neighbours once all searches have answered. The handler
// is not called when the parameter or its context is missing or the search is not an area search.
void QMDESearchParameter::recommendedLocationsForParameter(
    const std::shared_ptr<QMDESearchParameter>& parameter,
    foundation::UniqueFunction<void(RecommendedAreas)> completionHandler) {
    if (!parameter) return;
    auto context = parameter->managedObjectContext();
    if (!context || parameter->searchType() != QMDESearchTypeArea) return;

    struct Codes {
        std::mutex mutex;
        std::set<std::string> found;
        std::set<std::string> neighbours;
    };
    // Shared by the search callbacks and the final block, which outlive this call; the mutex
    // guards both sets whichever threads the answers arrive on.
    auto codes = std::make_shared<Codes>();
    auto group = foundation::DispatchGroup::create();
    for (const auto& area : parameter->geoLocationAreas().value_or(std::vector<std::shared_ptr<const QMDEGeoArea>>{})) {
        // Entered before the search starts, so the group cannot finish while an answer is due.
        // Each pass must leave once: here below when cloning fails, otherwise at the end of the
        // callback.
        group->enter();
        auto clone = insertCloneOfParameter(parameter, context);
        if (!clone || !clone->managedObjectContext()) {
            group->leave();
            continue;
        }
        clone->setRecommendationSearch(true);
        // Narrowing the clone to a single area gives that area its own hit; one search over all
        // areas would give a single hit for them together.
        clone->setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{area});
        SearchApiServiceObjc search;
        search.loadSearchResultsWithSearchParams(*clone, 0, 1,
                                                 [codes, group, clone](SearchItems items, foundation::ErrorPtr error) {
                                                     // An error, an empty result or a hit without a code
                                                     // adds nothing, but the group is still left, so one
                                                     // failed area does not hold back the others.
                                                     if (!error && !items.empty()) {
                                                         if (auto zip = items.front()->zip()) {
                                                             std::lock_guard lock(codes->mutex);
                                                             codes->found.insert(*zip);
                                                             for (auto& neighbour : extendedZIPsFromZIP(*zip))
                                                                 codes->neighbours.insert(neighbour);
                                                         }
                                                         // A clone that found nothing is left to the clean-up of
                                                         // parameters that belong to nothing.
                                                         if (auto owner = clone->managedObjectContext())
                                                             owner->deleteObject(clone);
                                                     }
                                                     group->leave();
                                                 });
    }
    // With no areas the group is empty and this block is queued at once. Both code sets are then
    // empty, both lookups answer none, and the handler receives none.
    group->notify(foundation::DispatchQueue::main(),
                  [codes, context, completionHandler = std::move(completionHandler)]() mutable {
                      std::set<std::string> found, neighbours;
                      {
                          std::lock_guard lock(codes->mutex);
                          found = codes->found;
                          neighbours = codes->neighbours;
                      }
                      locationsForZIPs(neighbours, context,
                                       [context, found, neighbours, completionHandler = std::move(completionHandler)](
                                           RecommendedAreas areas) mutable {
                                           if (areas && areas->size() >= recommendedAreasEnough)
                                               return completionHandler(std::move(areas));
                                           // The second lookup replaces the first answer, whatever
                                           // its own size. If 8000 was found, the first asked for
                                           // 7997 to 8003 and this one asks for 7994 to 8006, both
                                           // without 8000, which is excluded as already found.
                                           locationsForZIPs(extendedZIPsFromZIPs(neighbours, found), context,
                                                            std::move(completionHandler));
                                       });
                  });
}

// Yields one clone that carries all recommended areas together. The lookup runs on the clone, so
// the given parameter keeps its own criteria, and its early returns apply here too: the handler is
// then not called.
void QMDESearchParameter::recommendationParameterFromParameter(
    const std::shared_ptr<QMDESearchParameter>& parameter,
    foundation::UniqueFunction<void(std::shared_ptr<QMDESearchParameter>)> completionHandler) {
    if (!parameter || !parameter->managedObjectContext()) return;
    auto clone = insertCloneOfParameter(parameter, parameter->managedObjectContext());
    if (!clone) return;
    clone->setRecommendationSearch(true);
    recommendedLocationsForParameter(
        clone, [clone, completionHandler = std::move(completionHandler)](RecommendedAreas areas) mutable {
            // Without recommended areas the clone keeps its place criteria and is still handed
            // over, marked as a recommendation search.
            if (areas && !areas->empty()) {
                clone->setGeoLocationAreas(*areas);
                clearRecommendationPlace(*clone);
            }
            completionHandler(clone);
        });
}

// Yields a separate clone for each recommended area, where recommendationParameterFromParameter
// puts them all into one.
void QMDESearchParameter::recommendationParametersFromParameter(
    const std::shared_ptr<QMDESearchParameter>& parameter,
    foundation::UniqueFunction<void(std::vector<std::shared_ptr<QMDESearchParameter>>)> completionHandler) {
    if (!parameter || !parameter->managedObjectContext()) return;
    recommendedLocationsForParameter(
        parameter, [parameter, completionHandler = std::move(completionHandler)](RecommendedAreas areas) mutable {
            std::vector<std::shared_ptr<QMDESearchParameter>> clones;
            // Read again because the parameter may have left its context while the searches ran.
            // No clones are made then, and the handler receives an empty list, as it does when no
            // areas were found.
            auto context = parameter->managedObjectContext();
            for (const auto& area : areas.value_or(std::vector<std::shared_ptr<const QMDEGeoArea>>{})) {
                auto clone = context ? insertCloneOfParameter(parameter, context) : nullptr;
                if (!clone) continue;
                clone->setRecommendationSearch(true);
                clone->setGeoLocationAreas(std::vector<std::shared_ptr<const QMDEGeoArea>>{area});
                clearRecommendationPlace(*clone);
                clones.push_back(std::move(clone));
            }
            completionHandler(std::move(clones));
        });
}

}  // namespace quelmodal
