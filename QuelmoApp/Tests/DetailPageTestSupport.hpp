#pragma once
// What the detail page's section tests share: a listing in the store and the events sent.

#include <memory>
#include <string>
#include <vector>

#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapptest {

/// A new listing with `id` in the application's store.
inline std::shared_ptr<quelmodal::QMDEItem> newStoredListing(const std::string& id = "3000000042") {
    auto listing = quelmodal::insertNewObject<quelmodal::QMDEItem>(
        *quelmodal::QMDServiceFactory::objectService()->managedObjectContext());
    listing->setAdvID(id);
    return listing;
}

/// "name label" of each event `sink` recorded, in order.
inline std::vector<std::string> eventNamesOf(const quelmoapp::RecordingAnalyticsSink& sink) {
    std::vector<std::string> names;
    for (const auto& event : sink.events()) names.push_back(event.name() + " " + event.label());
    return names;
}

}  // namespace quelmoapptest
