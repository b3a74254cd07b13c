#pragma once
// Loading listings by id from the REST API into stored listing records:
// ListingsService sends the ids in requests of at most 99 at once and maps the
// gathered answers with the list conversion; ListingDetailsService loads one
// listing with the detail conversion. Both map and complete on the main
// queue (the mapper's context is the main context) and save nothing. A load
// keeps its service alive until it completed.

#include <memory>
#include <string>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"

namespace quelmodal {

using ListingItems = std::vector<std::shared_ptr<QMDEItem>>;
using ListingsCompletion = foundation::UniqueFunction<void(foundation::Result<ListingItems>)>;

class ListingsServiceProtocol {
public:
    virtual ~ListingsServiceProtocol() = default;
    virtual const std::shared_ptr<QMDListingDataMapper>& mapper() const = 0;
    virtual void loadListings(std::vector<std::string> ids, ListingsCompletion completion) = 0;
};

class ListingsService : public ListingsServiceProtocol, public std::enable_shared_from_this<ListingsService> {
public:
    using DataMapperType = QMDListingDataMapper;
    /// At most this many ids go into one request.
    static constexpr std::size_t idsPerRequest = 99;

    static std::shared_ptr<ListingsService> create(std::shared_ptr<QMDListingDataMapper> mapper,
                                                   std::shared_ptr<qmnetwork::QMSession> session);

    const std::shared_ptr<QMDListingDataMapper>& mapper() const override { return mapper_; }
    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }

    /// Completes once, on the main queue, after this returned: with the records of every
    /// answer that arrived (in arrival order, each answer in its entries' order), or with the
    /// last error when every request failed. No ids: an empty list, nothing sent.
    void loadListings(std::vector<std::string> ids, ListingsCompletion completion) override;

private:
    ListingsService(std::shared_ptr<QMDListingDataMapper> mapper, std::shared_ptr<qmnetwork::QMSession> session)
        : mapper_(std::move(mapper)), session_(std::move(session)) {}

    std::shared_ptr<QMDListingDataMapper> mapper_;
    std::shared_ptr<qmnetwork::QMSession> session_;
};

class ListingDetailsService : public std::enable_shared_from_this<ListingDetailsService> {
public:
    using DataMapperType = QMDListingDataMapper;

    static std::shared_ptr<ListingDetailsService> create(std::shared_ptr<QMDListingDataMapper> mapper,
                                                         std::shared_ptr<qmnetwork::QMSession> session);

    const std::shared_ptr<QMDListingDataMapper>& mapper() const { return mapper_; }
    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }

    /// Loads the listing `id` and maps it with the detail conversion; the completion, when
    /// given, runs once on the main queue with the record (none for an empty answer).
    void loadListingDetails(const std::string& id, ListingsCompletion completion = nullptr);

private:
    ListingDetailsService(std::shared_ptr<QMDListingDataMapper> mapper, std::shared_ptr<qmnetwork::QMSession> session)
        : mapper_(std::move(mapper)), session_(std::move(session)) {}

    std::shared_ptr<QMDListingDataMapper> mapper_;
    std::shared_ptr<qmnetwork::QMSession> session_;
};

/// The listings client for the older code ("ListingsService"): over a context, with a URL
/// session of the default configuration.
class ListingsServiceObjc : public foundation::NSObject {
public:
    explicit ListingsServiceObjc(std::shared_ptr<coredata::NSManagedObjectContext> context);

    std::string className() const override { return "ListingsService"; }
    const std::shared_ptr<ListingsService>& service() const { return service_; }

    /// The callback runs on the main queue with (records, none) or (empty, the error).
    void loadListings(std::vector<std::string> ids,
                      foundation::UniqueFunction<void(ListingItems, foundation::ErrorPtr)> completion);

private:
    std::shared_ptr<ListingsService> service_;
};

}  // namespace quelmodal
