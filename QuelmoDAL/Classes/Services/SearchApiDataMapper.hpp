#pragma once
// Stored search criteria to the query document of the listing search, and the
// hits of its answers to stored listing records (the listing mapper's list
// conversion, unchanged). The mapping reads the parameter only (its search
// type may be derived and stored) and cannot fail; it runs on the queue of the
// parameter's context, the main queue.

#include <memory>
#include <optional>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"

namespace quelmodal {

class SearchApiDataMapper : public QMDListingDataMapper {
public:
    explicit SearchApiDataMapper(std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext)
        : QMDListingDataMapper(std::move(managedObjectContext)) {}

    /// The query of `searchParams`; `searchIndex` becomes "page" and `pageSize` "pageSize",
    /// each left out when not given.
    SearchListingsQueryPayload convert(QMDESearchParameter& searchParams, std::optional<std::int64_t> pageSize,
                                       std::optional<std::int64_t> searchIndex) const;
};

}  // namespace quelmodal
