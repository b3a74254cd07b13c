#pragma once
// Stored search criteria to the query document of the listing search, and the
// hits of its answers to stored listing records (the listing mapper's list
// conversion, unchanged). The query is a pure function of the criteria read
// from a parameter: it never writes the record and cannot fail.

#include <memory>
#include <optional>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"

namespace quelmodal {

/// The query of `criteria`; `searchIndex` becomes "page" and `pageSize` "pageSize", each
/// left out when not given.
SearchListingsQueryPayload searchListingsQuery(const SearchCriteria& criteria, std::optional<std::int64_t> pageSize,
                                               std::optional<std::int64_t> searchIndex);

class SearchApiDataMapper : public QMDListingDataMapper {
public:
    explicit SearchApiDataMapper(std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext)
        : QMDListingDataMapper(std::move(managedObjectContext)) {}

    /// The query of the criteria of `searchParams` (searchListingsQuery); only reads the
    /// parameter, on the queue of its context.
    SearchListingsQueryPayload convert(const QMDESearchParameter& searchParams, std::optional<std::int64_t> pageSize,
                                       std::optional<std::int64_t> searchIndex) const;
};

}  // namespace quelmodal
