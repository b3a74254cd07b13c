#pragma once
// A stored search parameter made from a server alert's saved-search query
// model: the alert import builds the alert record around it.

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmodal {

/// A new parameter in `context`, not saved, with the model's texts and numbers. It reads
/// what the query string writes: values percent-decoded, numbers with "." as the decimal
/// separator, "avf" as "dd.MM.yyyy" (or a count of months from the first of this month),
/// flags as "true"/"false" or numbers, and the room bounds. Rent bounds come from
/// "prf"/"prt" for the offer type "rent", price bounds otherwise. Unreadable values leave
/// their attribute as inserted. Null only when the context refuses the insert.
std::shared_ptr<QMDESearchParameter> makeSearchParameter(
    const SearchRequestParameters& from, const std::vector<std::shared_ptr<const QMDEGeoArea>>& geoLocationAreas,
    const std::string& offerType, coredata::NSManagedObjectContext& in);

}  // namespace quelmodal
